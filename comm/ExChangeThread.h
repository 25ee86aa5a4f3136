#pragma once

#include <atomic>
#include <memory>

#include "comm/RecordQueue.h"
#include "comm/Thread.h"
#include "comm/ThreadReporter.h"

// The switchboard: each cycle moves at most one reply to every "ServerThread", then one command and one
// request to every "CommThread". It never looks inside a record; a record nobody is named to take is
// dropped. Between cycles it waits until a record is put on one of its three queues (or one cycle at
// most); after a cycle that moved something it looks again at once.
class ExChangeThread : public ThreadReporter, public Thread {
public:
    // The queues are shared with their owner, so that a thread left running after a timed-out stop keeps
    // them. The command queue may be absent.
    ExChangeThread(std::shared_ptr<RecordQueue> replyQueue, std::shared_ptr<RecordQueue> requestQueue,
                   std::shared_ptr<RecordQueue> commandQueue);
    ~ExChangeThread() override;

    void ResetQueues();
    // One cycle of the loop without the wait; the loop calls it, tests may too. True when it moved a record.
    bool RunCycle();
    // Ends the loop at once, even in the middle of its wait; used at shutdown so the queues outlive the
    // thread.
    void Quit() {
        quit = true;
        Wake(WakeEvent::kQuit);
    }

protected:
    void Run() override;

private:
    const std::shared_ptr<RecordQueue> replyQueue;
    const std::shared_ptr<RecordQueue> requestQueue;
    const std::shared_ptr<RecordQueue> commandQueue;  // may be absent
    std::atomic<bool> quit{false};
};
