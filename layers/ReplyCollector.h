#pragma once

#include "comm/RecordQueue.h"
#include "comm/ThreadObserver.h"

// A service-side observer that keeps every reply the exchange thread hands it, for a caller that waits
// for the answer to one request at a time.
class ReplyCollector : public ThreadObserver {
public:
    static constexpr int kInboxCapacity = 32;

    const char* GetName() const override { return kServiceName; }
    int OnMessage(uint32_t senderThreadId, ThreadMessage* message) override;
    RecordQueue& Inbox() { return inbox; }

private:
    RecordQueue inbox{kInboxCapacity};
};
