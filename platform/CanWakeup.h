#pragma once

#include <atomic>

// Lets a thread blocked on a file descriptor be woken from another thread, so a back-end that is being
// closed never leaves its reader waiting out the full receive time.
class CanWakeup {
public:
    enum class Wait { Readable, Woken, TimedOut };

    CanWakeup();
    ~CanWakeup();
    CanWakeup(const CanWakeup&) = delete;
    CanWakeup& operator=(const CanWakeup&) = delete;

    bool IsValid() const { return eventFd >= 0; }
    // Wakes every present and future WaitReadable.
    void Signal();
    bool Signalled() const { return signalled.load(); }
    // Waits up to timeoutMs for fd to become readable.
    Wait WaitReadable(int fd, int timeoutMs) const;

private:
    int eventFd = -1;
    std::atomic<bool> signalled{false};
};
