/*
 * Listens on the exchange thread with a temporary collector until one full exchange time brings no
 * record and the request queue is empty.
 */
#include "layers/QuietLine.h"

#include <algorithm>
#include <chrono>

#include "comm/RecordQueue.h"
#include "comm/ThreadReporter.h"
#include "layers/ReplyCollector.h"

void WaitForQuietLine(ThreadReporter& exchange, const RecordQueue& requests,
                      const RegisterClient::LinkBehaviour& link, const std::atomic<bool>& cancel) {
    const int sendMs = std::max(link.timeoutMs, 50) + 30;
    // With a timeout of 100 ms and one resend this is 130 * 3 = 390 ms.
    const auto exchangeTime = std::chrono::milliseconds(sendMs * (std::max(link.resendCount, 1) + 2));
    ReplyCollector watcher;
    exchange.Attach(&watcher);
    long seen = 0;
    for (int round = 0; round < 8 && !cancel.load(); ++round) {
        // The collector's count never falls, so the target must move past the records already
        // taken.
        watcher.WaitForArrivals(seen + 1, exchangeTime);
        bool arrived = false;
        MessageRecord record{};
        while (watcher.Inbox().Get(record)) {
            arrived = true;
            ++seen;
        }
        if (!arrived && !requests.HasData()) break;
    }
    exchange.Detach(&watcher);
}
