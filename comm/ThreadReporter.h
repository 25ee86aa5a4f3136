#pragma once

#include <mutex>
#include <vector>

#include "protocol/MessageRecord.h"
#include "comm/ThreadObserver.h"

// Hands messages to registered observers. Attach, Detach and the delivery walk share one lock, so once
// Detach returns no delivery to that observer is under way or will start. The lock is taken before any
// inbox lock and never the other way round.
class ThreadReporter {
public:
    virtual ~ThreadReporter() = default;

    void Attach(ThreadObserver* observer);
    void Detach(ThreadObserver* observer);  // removes every entry equal to observer

protected:
    // Delivers a copy of record to every observer whose name equals name exactly; returns how many got it.
    int Deliver(const char* name, const MessageRecord& record, uint32_t senderThreadId);

private:
    std::mutex observersLock;
    std::vector<ThreadObserver*> observers;
};
