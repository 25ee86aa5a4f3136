#include "sim/SerialServer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "protocol/ModbusRtu.h"

using Clock = std::chrono::steady_clock;

SerialServer::SerialServer(int fd, SimulatedDrive& drive, Options options)
    : fd(fd), slave(drive), drive(drive), options(options) {}

double SerialServer::WireMs(size_t bytes) const {
    return 1000.0 * static_cast<double>(BitsPerCharacter(options.line) * bytes) / options.line.baudRate;
}

void SerialServer::Serve() {
    // Bytes before `start` are taken; they are dropped in one piece now and then, so noise that arrives
    // faster than it is handled never costs more than its own length.
    std::vector<uint8_t> pending;
    size_t start = 0;
    const double silenceMs = std::max(1.0, WireMs(1) * 3.5);
    Clock::time_point lastByte = Clock::now();
    while (!stopRequested) {
        if (start > 0 && start * 2 >= pending.size()) {
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(start));
            start = 0;
        }
        pollfd pfd{fd, POLLIN, 0};
        const int waitMs = start == pending.size() ? 20 : static_cast<int>(std::ceil(silenceMs));
        const int ready = poll(&pfd, 1, waitMs);
        if (ready > 0 && (pfd.revents & POLLIN)) {
            uint8_t chunk[256];
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n > 0) {
                pending.insert(pending.end(), chunk, chunk + n);
                lastByte = Clock::now();
            }
        } else if (ready > 0 && (pfd.revents & (POLLHUP | POLLERR))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // no client on the line yet
        }
        // Take every complete frame; a partial one ends when the line falls silent.
        while (start < pending.size() && !stopRequested) {
            const uint8_t* at = pending.data() + start;
            const size_t left = pending.size() - start;
            const size_t expected = ModbusRtu::ExpectedRequestLength(at, left);
            size_t take = 0;
            if (expected != 0 && left >= expected) {
                take = expected;
            } else if (std::chrono::duration<double, std::milli>(Clock::now() - lastByte).count() >=
                       silenceMs) {
                take = left;
            } else {
                break;
            }
            const std::vector<uint8_t> request(at, at + take);
            start += take;
            HandleRequest(request);
        }
    }
}

bool SerialServer::WaitUntil(Clock::time_point until) const {
    // In short steps, so Stop never waits out a long answer delay.
    while (!stopRequested) {
        const auto now = Clock::now();
        if (now >= until) return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, std::chrono::milliseconds(10)));
    }
    return false;
}

void SerialServer::HandleRequest(const std::vector<uint8_t>& request) {
    const Clock::time_point arrived = Clock::now();
    ++requestsReceived;
    std::vector<uint8_t> answer = slave.Answer(request.data(), request.size());
    if (frameObserver) frameObserver(request, answer);
    if (answer.empty()) return;
    // The request reached us at pseudo-terminal speed; hold the answer until a real line would have
    // carried the request, let 3.5 characters of silence end it, turned round, carried the answer and
    // fallen silent again so that the master may take it as whole.
    const double silenceMs = 3.5 * WireMs(1);
    const SimFaults faults = drive.Faults();
    const bool late = ++answersGiven == faults.lateAnswerNumber;
    const double delayMs = WireMs(request.size()) + silenceMs + options.turnaroundMs +
                           (late ? faults.lateAnswerDelayMs : faults.DelayMsFor(request[0])) +
                           WireMs(answer.size()) + silenceMs;
    if (!WaitUntil(arrived + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double, std::milli>(delayMs)))) {
        return;
    }
    WriteAll(fd, answer.data(), answer.size());
}
