#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/PseudoTerminal.h"

// Two pseudo-terminals joined back to back, like a null-modem cable: what one side writes to its slave
// path the other side reads from its own. Lets two programs that each open a device path talk.
class PtyBridge {
public:
    PtyBridge() {
        copying = std::thread([this] { Copy(); });
    }
    ~PtyBridge() {
        stop = true;
        copying.join();
    }
    const std::string& PathA() const { return a.SlavePath(); }
    const std::string& PathB() const { return b.SlavePath(); }
    // Every byte that crossed from the program on A to the one on B, and the other way, in order.
    std::vector<uint8_t> FromA() const {
        std::lock_guard guard(lock);
        return fromA;
    }
    std::vector<uint8_t> FromB() const {
        std::lock_guard guard(lock);
        return fromB;
    }

private:
    void Copy() {
        while (!stop) {
            pollfd fds[2] = {{a.MasterFd(), POLLIN, 0}, {b.MasterFd(), POLLIN, 0}};
            if (poll(fds, 2, 20) <= 0) continue;
            Forward(fds[0], a.MasterFd(), b.MasterFd(), fromA);
            Forward(fds[1], b.MasterFd(), a.MasterFd(), fromB);
        }
    }
    void Forward(const pollfd& from, int in, int out, std::vector<uint8_t>& log) {
        if (!(from.revents & POLLIN)) return;
        uint8_t buffer[256];
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n <= 0) return;
        {
            std::lock_guard guard(lock);
            log.insert(log.end(), buffer, buffer + n);
        }
        [[maybe_unused]] auto w = write(out, buffer, static_cast<size_t>(n));
    }

    PseudoTerminal a;
    PseudoTerminal b;
    mutable std::mutex lock;
    std::vector<uint8_t> fromA;
    std::vector<uint8_t> fromB;
    std::atomic<bool> stop{false};
    std::thread copying;
};
