#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

// Owns one operating-system thread whose body is Run. A derived worker must stop its thread (tell it to
// quit, then Stop) in its own destructor, before its members go away.
class Thread {
public:
    static constexpr int kStopWaitMs = 5000;

    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // 0 when the thread was created, -1 otherwise.
    int Start();
    // Waits up to kStopWaitMs for the body to end. 0 when it ended (or never ran); -1 when the wait ran out
    // (the thread is then left running and the caller must keep alive what it uses); -1 also in stop mode 2.
    virtual int Stop();
    uint32_t GetThreadId() const { return control->threadId.load(); }
    bool IsRunning() const { return control->running.load(); }
    bool WasStarted() const { return control->started.load(); }

protected:
    virtual void Run() = 0;
    virtual void Idle() {}

    // Sleeps one polling cycle of the worker loops.
    static void SleepCycle();

private:
    struct ThreadControl {
        uint32_t stackSize = 0;
        std::atomic<bool> started{false};
        std::atomic<bool> running{false};
        std::atomic<bool> stopRequested{false};
        int stopMode = 0;  // 0 wait then give up, 1 do not wait, 2 refuse
        std::atomic<bool> created{false};
        int priority = 5;
        std::atomic<uint32_t> threadId{0};
        std::thread handle;
        std::mutex finishedLock;
        std::condition_variable finishedChanged;
        bool finished = false;
    };

    static void ThreadProcedure(Thread* self, std::shared_ptr<ThreadControl> control);

    // Shared with the thread procedure so that a thread left running after a timed-out Stop never reads
    // freed control data.
    std::shared_ptr<ThreadControl> control;
};
