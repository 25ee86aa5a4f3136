#include "comm/WakeEvent.h"

#include <linux/futex.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {
timespec ToTimespec(std::chrono::microseconds span) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    return {static_cast<time_t>(seconds.count()),
            static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(span - seconds).count())};
}
}  // namespace

WakeEvent::WakeEvent() {
    eventFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

WakeEvent::~WakeEvent() {
    if (eventFd >= 0) close(eventFd);
}

void WakeEvent::Signal(Reason reason) {
    // A sleeper sleeps only while no reason that wakes it is pending, so a signal that finds one pending
    // comes after the one that woke (or will wake) it. Both orders below are sequentially consistent: either
    // this signal sees the sleeper announced, or the sleeper's last look at the reasons sees this signal.
    const unsigned before = pending.fetch_or(reason);
    const unsigned waking = wakingReasons.load();
    if ((reason & waking) == 0 || (before & waking) != 0) return;
    switch (sleeper.load()) {
        case kOnReasons:
            syscall(SYS_futex, reinterpret_cast<unsigned*>(&pending), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
                    0);
            break;
        case kOnDescriptors: {
            const uint64_t one = 1;
            [[maybe_unused]] auto written = write(eventFd, &one, sizeof one);
            break;
        }
        default:
            break;
    }
}

void WakeEvent::SleepOnReasons(std::chrono::microseconds left, unsigned seen) {
    const timespec timeout = ToTimespec(left);
    // Returns at once when any reason arrived since the last look (the word is no longer seen).
    syscall(SYS_futex, reinterpret_cast<unsigned*>(&pending), FUTEX_WAIT_PRIVATE, seen, &timeout, nullptr, 0);
}

WakeEvent::Descriptor WakeEvent::SleepOnDescriptors(std::chrono::microseconds left, int descriptor) {
    pollfd fds[2] = {{eventFd, POLLIN, 0}, {descriptor, POLLIN, 0}};
    const timespec timeout = ToTimespec(left);
    const int ready = ppoll(fds, 2, &timeout, nullptr);
    if (ready <= 0) return Descriptor::kQuiet;
    if (fds[0].revents != 0) {
        // A write from a signal that came after this sleep ended would only cost the next wait one empty
        // turn of its loop.
        uint64_t count = 0;
        [[maybe_unused]] auto n = read(eventFd, &count, sizeof count);
    }
    if (fds[1].revents == 0) return Descriptor::kQuiet;
    // A hung-up line (adapter unplugged, far end closed) stays "ready" for good: waking on it would spin.
    if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return Descriptor::kHungUp;
    return Descriptor::kReadable;
}

unsigned WakeEvent::Wait(std::chrono::microseconds longest, int descriptor, unsigned wakeOn) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + longest;
    bool watchDescriptor = descriptor >= 0 && eventFd >= 0;
    wakingReasons.store(wakeOn);
    unsigned woken = kTimedOut;  // on time-out, reasons outside wakeOn stay pending for the next wait
    for (;;) {
        if ((pending.load() & wakeOn) != 0) {
            woken = pending.exchange(0);
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        sleeper.store(watchDescriptor ? kOnDescriptors : kOnReasons);
        const unsigned seen = pending.load();
        if ((seen & wakeOn) != 0) {
            sleeper.store(kAwake);
            continue;
        }
        Descriptor state = Descriptor::kQuiet;
        if (watchDescriptor) {
            state = SleepOnDescriptors(left, descriptor);
        } else {
            SleepOnReasons(left, seen);
        }
        sleeper.store(kAwake);
        if (state == Descriptor::kReadable) {
            woken = kDescriptor | pending.exchange(0);
            break;
        }
        // Wait out the rest on the reasons alone; the worker's cycle still reads what is left.
        if (state == Descriptor::kHungUp) watchDescriptor = false;
    }
    wakingReasons.store(kAnyReason);
    return woken;
}
