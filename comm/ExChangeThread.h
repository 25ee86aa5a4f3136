#pragma once

#include <atomic>

#include "comm/RecordQueue.h"
#include "comm/Thread.h"
#include "comm/ThreadReporter.h"

struct CommContext;

// The switchboard: each cycle moves at most one reply to every "ServerThread", then one command and one
// request to every "CommThread". It never looks inside a record; a record nobody is named to take is
// dropped.
class ExChangeThread : public ThreadReporter, public Thread {
public:
    explicit ExChangeThread(CommContext& context);
    ~ExChangeThread() override;

    void ResetQueues();
    // One cycle of the loop without the sleep; the loop calls it, tests may too.
    void RunCycle();
    // Ends the loop at its next cycle; used at shutdown so the queues outlive the thread.
    void Quit() { quit = true; }

protected:
    void Run() override;

private:
    CommContext& context;
    RecordQueue& replyQueue;
    RecordQueue& requestQueue;
    std::atomic<bool> quit{false};
};
