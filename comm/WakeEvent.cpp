#include "comm/WakeEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>

WakeEvent::WakeEvent() {
    eventFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

WakeEvent::~WakeEvent() {
    if (eventFd >= 0) close(eventFd);
}

void WakeEvent::Signal(Reason reason) {
    // The reason is stored before the descriptor is written, so a waiter woken by the descriptor finds
    // it. When the reason is already pending, its signaller writes the descriptor.
    if ((pending.fetch_or(reason) & reason) == reason) return;
    const uint64_t one = 1;
    if (eventFd >= 0) [[maybe_unused]]
        auto written = write(eventFd, &one, sizeof one);
}

void WakeEvent::Drain() {
    uint64_t count = 0;
    if (eventFd >= 0) [[maybe_unused]]
        auto n = read(eventFd, &count, sizeof count);
}

unsigned WakeEvent::Wait(std::chrono::microseconds longest, int descriptor) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + longest;
    for (;;) {
        if (unsigned reasons = pending.exchange(0); reasons != 0) {
            // A write that belongs to a reason taken here may come after this drain; it only costs the next
            // wait one empty turn of the loop.
            Drain();
            return reasons | pending.exchange(0);
        }
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) return kTimedOut;
        if (eventFd < 0) {
            // Without an event descriptor the wait cannot be cut short; it still never exceeds the longest.
            std::this_thread::sleep_for(std::min(left, std::chrono::microseconds(1000)));
            continue;
        }
        pollfd fds[2] = {{eventFd, POLLIN, 0}, {descriptor, POLLIN, 0}};
        const nfds_t count = descriptor >= 0 ? 2 : 1;
        // poll counts whole milliseconds: round up, so a short remainder does not spin.
        const int timeoutMs = static_cast<int>((left.count() + 999) / 1000);
        const int ready = poll(fds, count, timeoutMs);
        if (ready < 0 && errno != EINTR) return kTimedOut;
        if (ready <= 0) continue;
        if (fds[0].revents != 0) Drain();
        if (count == 2 && fds[1].revents != 0) {
            if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) return kDescriptor | pending.exchange(0);
            // A hung-up line (adapter unplugged, far end closed) stays "ready" for good: waking on it would
            // spin. Wait out the rest on the event alone; the worker's cycle still reads what is left.
            descriptor = -1;
        }
    }
}
