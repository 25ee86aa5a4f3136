/*
 * Waits for a descriptor and an eventfd together, so that Signal can end the wait from another
 * thread. The signal is lasting: nothing reads the eventfd or resets the flag.
 */
#include "platform/CanWakeup.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

CanWakeup::CanWakeup() {
    eventFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CanWakeup::~CanWakeup() {
    if (eventFd >= 0) close(eventFd);
}

void CanWakeup::Signal() {
    signalled = true;
    const uint64_t one = 1;
    [[maybe_unused]] auto written = write(eventFd, &one, sizeof one);
}

CanWakeup::Wait CanWakeup::WaitReadable(int fd, int timeoutMs) const {
    using Clock = std::chrono::steady_clock;
    // A fixed deadline keeps interrupted polls from prolonging the wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (signalled) return Wait::Woken;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fds[2] = {{fd, POLLIN, 0}, {eventFd, POLLIN, 0}};
        const int n = poll(fds, 2, left < 0 ? 0 : static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Wait::TimedOut;
        // Checked before the descriptor, so a wake-up wins over pending data.
        if (fds[1].revents != 0 || signalled) return Wait::Woken;
        // Hang-up and error count as readable, so the caller's next read meets the condition.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) return Wait::Readable;
        if (n == 0) return Wait::TimedOut;
    }
}
