#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "comm/WakeEvent.h"

// Owns one operating-system thread whose body is Run. A derived worker must stop its thread (tell it to
// quit, then Stop) in its own destructor, before its members go away.
//
// A worker's cycle is one unit of work and then WaitCycle: a wait of at most one cycle that ends as soon
// as the worker's event is signalled (a record for it, quit, Stop) or the descriptor it watches is
// readable.
class Thread {
public:
    static constexpr int kStopWaitMs = 5000;
    static constexpr std::chrono::milliseconds kCycle{10};
    // The longest wait of a worker with nothing to do: every input it takes signals its event, so this
    // bound is only a safety net against a missed signal, not a tick that finds work.
    static constexpr std::chrono::milliseconds kIdleWait{100};

    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // 0 when the thread was created, -1 otherwise.
    int Start();
    // Waits up to kStopWaitMs for the body to end. 0 when it ended (or never ran); -1 when the wait ran out
    // (the thread is then left running and the caller must keep alive what it uses).
    virtual int Stop();
    uint32_t GetThreadId() const { return control->threadId.load(); }
    bool IsRunning() const { return control->running.load(); }
    bool WasStarted() const { return control->started.load(); }

    // Ends the worker's current wait with reason; safe from any thread.
    void Wake(WakeEvent::Reason reason) { control->wake->Signal(reason); }
    // The event to hand to the queues whose records this worker takes.
    std::shared_ptr<WakeEvent> WakeTarget() const { return control->wake; }
    // Why the last wait ended (WakeEvent reasons, kTimedOut when it ran out).
    unsigned LastWakeReasons() const { return control->lastWake.load(); }
    // True while the body is inside one of its waits.
    bool IsWaiting() const { return control->waiting.load(); }
    // How many waits the body has ended so far.
    uint64_t WaitsEnded() const { return control->waitsEnded.load(); }
    // The longest a cycle's wait lasts; kCycle unless a test needs a wait that cannot end by itself.
    void SetLongestWait(std::chrono::microseconds longest) { control->longestWait = longest; }
    // How long Stop waits for the body to end; kStopWaitMs unless a test needs a stop that runs out.
    void SetStopWait(std::chrono::milliseconds longest) { control->stopWait = longest; }

protected:
    virtual void Run() = 0;

    // The wait that ends every cycle; also watches descriptor when it is not negative. Only the reasons
    // in wakeOn end it early; the others stay pending for the next wait.
    unsigned WaitCycle(int descriptor = -1, unsigned wakeOn = WakeEvent::kAnyReason);
    // The wait of a cycle that left nothing the clock drives (no answer awaited, no time-out running):
    // it ends on the worker's event like WaitCycle, but at the latest after kIdleWait, so an idle worker
    // does not wake a hundred times a second to find nothing.
    unsigned WaitForWork();
    // A wait that ends like WaitCycle's but at deadline instead of after one cycle, for a worker that
    // knows nothing it watches for can change before then except what wakes it.
    unsigned WaitUntil(std::chrono::steady_clock::time_point deadline, int descriptor, unsigned wakeOn);

private:
    struct ThreadControl {
        std::atomic<bool> started{false};
        std::atomic<bool> running{false};
        std::atomic<bool> stopRequested{false};
        std::atomic<bool> created{false};
        std::atomic<uint32_t> threadId{0};
        std::thread handle;
        std::mutex finishedLock;
        std::condition_variable finishedChanged;
        bool finished = false;
        std::shared_ptr<WakeEvent> wake = std::make_shared<WakeEvent>();
        std::atomic<unsigned> lastWake{WakeEvent::kTimedOut};
        std::atomic<bool> waiting{false};
        std::atomic<uint64_t> waitsEnded{0};
        std::atomic<std::chrono::microseconds> longestWait{kCycle};
        std::atomic<std::chrono::milliseconds> stopWait{std::chrono::milliseconds(kStopWaitMs)};
    };

    static void ThreadProcedure(Thread* self, std::shared_ptr<ThreadControl> control);
    unsigned WaitAtMost(std::chrono::microseconds longest, int descriptor, unsigned wakeOn);

    // Shared with the thread procedure so that a thread left running after a timed-out Stop never reads
    // freed control data.
    std::shared_ptr<ThreadControl> control;
};
