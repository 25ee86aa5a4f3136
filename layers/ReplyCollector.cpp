#include "layers/ReplyCollector.h"

int ReplyCollector::OnMessage(uint32_t, ThreadMessage* message) {
    if (message == nullptr) return 0;
    if (const MessageRecord* record = message->DeliveredRecord()) {
        inbox.Put(*record);
        // Counted even when the inbox was full, so a caller waiting for it is not left to its time limit.
        // Counting before looking at the target pairs with the caller setting the target before looking
        // at the count: one of the two sees the other.
        if (++arrivals >= wakeAt.load()) arrival->Signal(WakeEvent::kRecord);
    }
    return 0;
}

void ReplyCollector::Clear() {
    inbox.Reset();
    arrivals = 0;
    wakeAt = 1;
}

unsigned ReplyCollector::WaitForArrivals(long arrived, std::chrono::microseconds longest) {
    wakeAt = arrived;
    if (arrivals.load() >= arrived) return WakeEvent::kRecord;
    return arrival->Wait(longest);
}
