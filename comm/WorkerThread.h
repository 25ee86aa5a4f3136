#pragma once

#include <atomic>
#include <cstdint>

#include "comm/RecordQueue.h"
#include "comm/Thread.h"
#include "comm/ThreadObserver.h"

// A worker the exchange thread feeds: it owns the inbox that Deliver fills, wired to the worker's wake
// event so that every record ends the current wait at once, and the quit flag that Quit and Stop set.
// The body (Run, in the derived class) keeps its own cycle and leaves its loop once QuitRequested is
// true. A derived class that answers message types of its own handles them in OnOwnMessage; Deliver
// and Quit never reach it.
//
// Like every Thread, the most derived class stops the thread in its own destructor, before its members
// go away; this base stops it again in its destructor, which then does nothing.
class WorkerThread : public ThreadObserver, public Thread {
public:
    explicit WorkerThread(int inboxCapacity);
    ~WorkerThread() override;

    // Runs on the sender's thread and touches only the inbox, the quit flag and the wake event (or what
    // OnOwnMessage touches). Returns 1 when the message was one the worker understands.
    int OnMessage(uint32_t senderThreadId, ThreadMessage* message) final;
    // Sets quit, wakes the body and waits for it within the stop limit (Thread::Stop).
    int Stop() override;

    RecordQueue& Inbox() { return inbox; }
    const RecordQueue& Inbox() const { return inbox; }

protected:
    bool QuitRequested() const { return quit.load(); }
    // Tells the body to leave its loop at the start of its next cycle; safe from any thread.
    void RequestQuit();
    // A message other than Deliver and Quit, on the sender's thread; returns what OnMessage returns.
    virtual int OnOwnMessage(uint32_t senderThreadId, const ThreadMessage& message);

private:
    RecordQueue inbox;
    std::atomic<bool> quit{false};
};
