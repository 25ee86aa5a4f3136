#pragma once

#include <chrono>
#include <memory>

#include "comm/RecordQueue.h"
#include "comm/ThreadObserver.h"
#include "comm/WakeEvent.h"

// A service-side observer that keeps every reply the exchange thread hands it, for a caller that waits
// for the answer to one request at a time.
class ReplyCollector : public ThreadObserver {
public:
    static constexpr int kInboxCapacity = 32;

    ReplyCollector();

    const char* GetName() const override { return kServiceName; }
    int OnMessage(uint32_t senderThreadId, ThreadMessage* message) override;
    RecordQueue& Inbox() { return inbox; }
    // Waits until a reply reaches the inbox, or longest has passed; returns why it woke.
    unsigned WaitForReply(std::chrono::microseconds longest) { return arrival->Wait(longest); }

private:
    std::shared_ptr<WakeEvent> arrival = std::make_shared<WakeEvent>();
    RecordQueue inbox{kInboxCapacity};
};
