/*
 * Fans a record out by observer name on the sender's thread, holding observersLock throughout, so
 * OnMessage must not call back into Attach, Detach or Deliver on the same reporter.
 */
#include "comm/ThreadReporter.h"

#include <algorithm>
#include <cstring>

void ThreadReporter::Attach(ThreadObserver* observer) {
    std::lock_guard guard(observersLock);
    // An observer attached twice is called twice for each matching record, and both calls count in
    // Deliver's result.
    observers.push_back(observer);
}

void ThreadReporter::Detach(ThreadObserver* observer) {
    std::lock_guard guard(observersLock);
    std::erase(observers, observer);
}

int ThreadReporter::Deliver(const char* name, const MessageRecord& record, uint32_t senderThreadId) {
    std::lock_guard guard(observersLock);
    int delivered = 0;
    for (ThreadObserver* observer : observers) {
        if (observer == nullptr || std::strcmp(observer->GetName(), name) != 0) continue;
        MessageRecord copy = record;  // each receiver gets its own copy to take during the call
        ThreadMessage message{&copy, sizeof(MessageRecord), ThreadMessage::kDeliver};
        observer->OnMessage(senderThreadId, &message);
        ++delivered;
    }
    return delivered;
}
