#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/SerialLine.h"
#include "sim/ModbusRtuSlave.h"

// Serves Modbus RTU on a file descriptor (the master side of a pseudo-terminal) as a drive on RS-485
// would: a request is complete by its own length or after 3.5 characters of silence, and the answer
// arrives when a real line would have delivered it: the wire time of request and answer at the line's
// baud rate, the 3.5-character silence that ends each frame, and the drive's turnaround.
// The line faults of SimFaults are played here as well: repeated answers, a twin drive's answers, noise,
// and another master's exchanges; each is written when a real line would have delivered its last byte.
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
    // Serves until Stop is called from another thread; a Stop also ends an answer's delay at once, and
    // drops what was still to come on the line.
    void Serve();
    void Stop() { stopRequested = true; }
    int RequestsReceived() const { return requestsReceived.load(); }

    // Whether any piece of 3 or more of the bytes, wherever it starts, ends in its own right check
    // word: what a receiver hunting for frames could take for one. Noise is drawn until it holds none.
    static bool HoldsAFrame(const std::vector<uint8_t>& bytes);

private:
    using Clock = std::chrono::steady_clock;
    void HandleRequest(const std::vector<uint8_t>& request);
    // Everything else on the line after the answer was written at sentAt.
    void ScheduleAfterAnswer(const std::vector<uint8_t>& request, const std::vector<uint8_t>& answer,
                             Clock::time_point sentAt, const SimFaults& faults);
    void ScheduleNoise(const std::vector<uint8_t>& request, Clock::time_point arrived, const SimFaults& faults);
    // Noise bursts and the other master's exchanges, when they are due.
    void PlayLineFaults(const SimFaults& faults, bool inputPending);
    // Bytes that come on the line `extraMs` after `from`, written when their last byte would arrive.
    void Schedule(Clock::time_point from, double extraMs, std::vector<uint8_t> bytes);
    void EmitDue();
    void Emit(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> Noise(int length);
    // False when Stop came first; writes what falls due meanwhile.
    bool WaitUntil(Clock::time_point until);
    double WireMs(size_t bytes) const;
    static Clock::time_point After(Clock::time_point from, double ms);

    int fd;
    ModbusRtuSlave slave;
    SimulatedDrive& drive;
    Options options;
    FrameObserver frameObserver;
    std::atomic<bool> stopRequested{false};
    std::atomic<int> requestsReceived{0};
    // On the serving thread only:
    int answersGiven = 0;
    int requestsOnLine = 0;                 // requests with a right check word, for any station
    std::map<int, int> stationRequests;     // the same by station
    std::map<int, int> stationAnswers;      // answers by station
    std::set<uint16_t> repeatedRegisters;   // --answer-twice-register already played on the line
    std::map<int, std::set<uint16_t>> stationRepeatedRegisters;
    std::multimap<Clock::time_point, std::vector<uint8_t>> scheduled;
    Clock::time_point lastActivity = Clock::now();  // last byte read or written
    std::mt19937 random;
    Clock::time_point nextBurst{};        // unset until the bursts start
    Clock::time_point nextOtherMaster{};  // unset until the other master starts
    uint16_t otherMasterValue = 0;
};
