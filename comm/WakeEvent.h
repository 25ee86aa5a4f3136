#pragma once

#include <atomic>
#include <chrono>

// What ends a worker's wait early, and why. Signal may come from any thread and never blocks; Wait
// belongs to the one worker that owns the event. A reason signalled while nobody waits is kept until the
// next Wait, so a record put just before the worker goes to sleep is never slept over.
class WakeEvent {
public:
    enum Reason : unsigned {
        kTimedOut = 0,          // the longest wait ran out with nothing signalled
        kRecord = 1u << 0,      // a record reached one of the worker's queues
        kQuit = 1u << 1,        // the worker was told to quit, or its thread to stop
        kDescriptor = 1u << 2,  // the watched descriptor became readable (or closed)
        kMessage = 1u << 3,     // a thread message the worker answers in its cycle (pause, resume)
    };

    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    void Signal(Reason reason);
    // Waits until a reason is signalled, descriptor (when not negative) becomes readable, or longest has
    // passed. Returns the reasons seen and clears them; kTimedOut when none. A descriptor that has hung up
    // or failed no longer ends the wait.
    unsigned Wait(std::chrono::microseconds longest, int descriptor = -1);

private:
    void Drain();

    int eventFd = -1;
    std::atomic<unsigned> pending{0};
};
