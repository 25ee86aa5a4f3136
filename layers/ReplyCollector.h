#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "comm/RecordQueue.h"
#include "comm/ThreadObserver.h"
#include "comm/WakeEvent.h"

// A service-side observer that keeps every reply the exchange thread hands it, for a caller that waits
// for the answer to one request or to a run of queued requests. The caller says how many replies it
// waits for, so a run wakes it once for several answers instead of once for each.
class ReplyCollector : public ThreadObserver {
public:
    // More than a caller queues at once, so no reply of a run is dropped while the caller sleeps.
    static constexpr int kInboxCapacity = 128;

    const char* GetName() const override { return kServiceName; }
    int OnMessage(uint32_t senderThreadId, ThreadMessage* message) override;
    RecordQueue& Inbox() { return inbox; }
    // Empties the inbox and counts arrivals from none again.
    void Clear();
    // Waits until arrived replies have reached the inbox since Clear, or longest has passed; returns why
    // it woke. A wake-up may also come early, from a reply that arrived while the caller was awake.
    unsigned WaitForArrivals(long arrived, std::chrono::microseconds longest);

private:
    std::shared_ptr<WakeEvent> arrival = std::make_shared<WakeEvent>();
    RecordQueue inbox{kInboxCapacity};
    std::atomic<long> arrivals{0};
    std::atomic<long> wakeAt{1};
};
