/*
 * Runs a worker's Run on its own std::thread and lets the owner stop it within a limited time. All
 * state both sides touch sits in a ThreadControl held by shared_ptr, and the thread has its own
 * reference, so that state outlives the Thread object if a worker is left running. Stop asks,
 * wakes and then waits for the finished flag; the wait functions all end in WaitAtMost, which
 * sleeps on the wake event that Stop signals.
 */
#include "comm/Thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

Thread::Thread() : control(std::make_shared<ThreadControl>()) {}

Thread::~Thread() {
    if (control->created.load()) Stop();
}

int Thread::Start() {
    control->started = true;
    try {
        control->handle = std::thread(&Thread::ThreadProcedure, this, control);
    } catch (const std::system_error&) {
        // created stays false here, so the destructor does not try to stop a thread that never
        // came to be.
        return -1;
    }
    control->created = true;
    return 0;
}

void Thread::ThreadProcedure(Thread* self, std::shared_ptr<ThreadControl> control) {
    control->threadId = static_cast<uint32_t>(::syscall(SYS_gettid));
    control->running = true;
    control->stopRequested = false;
    try {
        self->Run();
    } catch (...) {
        // A worker whose body throws ends quietly.
    }
    control->running = false;
    // The flag changes under the lock Stop waits with, so the notification cannot slip in between
    // Stop's check of it and its sleep.
    std::lock_guard guard(control->finishedLock);
    control->finished = true;
    control->finishedChanged.notify_all();
}

int Thread::Stop() {
    control->stopRequested = true;
    Wake(WakeEvent::kQuit);
    // After a join or a detach the handle is no longer joinable, so a repeated Stop returns here
    // instead of joining twice.
    if (!control->created.load() || !control->handle.joinable()) return 0;
    bool ended;
    {
        std::unique_lock guard(control->finishedLock);
        ended = control->finishedChanged.wait_for(guard, control->stopWait.load(),
                                                  [&] { return control->finished; });
    }
    if (ended) {
        control->handle.join();
        return 0;
    }
    // POSIX offers no forced termination; leave the thread to end on its own.
    std::fprintf(stderr, "drivedesk: worker thread %u did not end within %lld ms; left running\n",
                 control->threadId.load(), static_cast<long long>(control->stopWait.load().count()));
    // Destroying a joinable std::thread ends the whole process, so the handle has to let go of the
    // thread.
    control->handle.detach();
    return -1;
}

unsigned Thread::WaitCycle(int descriptor, unsigned wakeOn) {
    return WaitAtMost(control->longestWait.load(), descriptor, wakeOn);
}

unsigned Thread::WaitForWork() {
    // Waits at least kIdleWait, or longer if longestWait is longer, and watches no descriptor
    // (-1).
    return WaitAtMost(std::max<std::chrono::microseconds>(control->longestWait.load(), kIdleWait), -1,
                      WakeEvent::kAnyReason);
}

unsigned Thread::WaitUntil(std::chrono::steady_clock::time_point deadline, int descriptor, unsigned wakeOn) {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    // A deadline already past gives a negative remainder, which becomes a wait of zero.
    return WaitAtMost(std::max(left, std::chrono::microseconds(0)), descriptor, wakeOn);
}

unsigned Thread::WaitAtMost(std::chrono::microseconds longest, int descriptor, unsigned wakeOn) {
    control->waiting = true;
    const unsigned reasons = control->wake->Wait(longest, descriptor, wakeOn);
    control->lastWake = reasons;
    control->waiting = false;
    ++control->waitsEnded;
    return reasons;
}
