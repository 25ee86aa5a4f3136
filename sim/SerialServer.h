#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/SerialLine.h"
#include "sim/ModbusRtuSlave.h"

// Serves Modbus RTU on a file descriptor (the master side of a pseudo-terminal) as a drive on RS-485
// would: a request is complete by its own length or after 3.5 characters of silence, and the answer
// arrives when a real line would have delivered it: the wire time of request and answer at the line's
// baud rate, the 3.5-character silence that ends each frame, and the drive's turnaround.
class SerialServer {
public:
    struct Options {
        SerialLineSettings line;
        int turnaroundMs = 2;
    };
    // Sees every complete request frame (for logs and tests); called on the serving thread.
    using FrameObserver =
        std::function<void(const std::vector<uint8_t>& request, const std::vector<uint8_t>& answer)>;

    SerialServer(int fd, SimulatedDrive& drive, Options options);

    void SetFrameObserver(FrameObserver observer) { frameObserver = std::move(observer); }
    // Serves until Stop is called from another thread; a Stop also ends an answer's delay at once.
    void Serve();
    void Stop() { stopRequested = true; }
    int RequestsReceived() const { return requestsReceived.load(); }

private:
    using Clock = std::chrono::steady_clock;
    void HandleRequest(const std::vector<uint8_t>& request);
    // False when Stop came first.
    bool WaitUntil(Clock::time_point until) const;
    double WireMs(size_t bytes) const;

    int fd;
    ModbusRtuSlave slave;
    SimulatedDrive& drive;
    Options options;
    FrameObserver frameObserver;
    std::atomic<bool> stopRequested{false};
    std::atomic<int> requestsReceived{0};
    int answersGiven = 0;  // on the serving thread only
};
