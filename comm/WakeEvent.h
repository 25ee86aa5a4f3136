#pragma once

#include <atomic>
#include <chrono>

// What ends a worker's wait early, and why. Signal may come from any thread and never blocks; Wait
// belongs to the one worker that owns the event. A reason signalled while nobody waits is kept until the
// next Wait, so a record put just before the worker goes to sleep is never slept over.
//
// A wait without a descriptor sleeps on the reasons word itself (a futex), a wait with one polls an
// event descriptor beside it. Only the signal that finds no waking reason pending wakes the sleeper, and
// only when it sleeps, so a signal to a busy worker makes no system call.
class WakeEvent {
public:
    enum Reason : unsigned {
        kTimedOut = 0,          // the longest wait ran out with nothing signalled
        kRecord = 1u << 0,      // a record reached one of the worker's queues
        kQuit = 1u << 1,        // the worker was told to quit, or its thread to stop
        kDescriptor = 1u << 2,  // the watched descriptor became readable (or closed)
        kMessage = 1u << 3,     // a thread message the worker answers in its cycle (pause, resume)
        kAnyReason = ~0u,
    };

    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    void Signal(Reason reason);
    // Waits until one of the reasons in wakeOn is signalled, descriptor (when not negative) becomes
    // readable, or longest has passed. Returns every reason pending then (also those outside wakeOn) and
    // clears them; kTimedOut when none. A reason outside wakeOn neither ends nor interrupts the sleep. A
    // descriptor that has hung up or failed no longer ends the wait.
    unsigned Wait(std::chrono::microseconds longest, int descriptor = -1, unsigned wakeOn = kAnyReason);

private:
    enum Sleeper : int { kAwake, kOnReasons, kOnDescriptors };

    enum class Descriptor { kQuiet, kReadable, kHungUp };

    // One sleep of at most left.
    void SleepOnReasons(std::chrono::microseconds left, unsigned seen);
    Descriptor SleepOnDescriptors(std::chrono::microseconds left, int descriptor);

    int eventFd = -1;
    std::atomic<unsigned> pending{0};  // the futex word
    std::atomic<int> sleeper{kAwake};
    std::atomic<unsigned> wakingReasons{kAnyReason};
    static_assert(sizeof(std::atomic<unsigned>) == 4 && std::atomic<unsigned>::is_always_lock_free);
};
