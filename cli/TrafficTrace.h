#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "comm/TrafficFrame.h"

class TrafficTap;

// One frame of the trace: time in ms since the first frame, the time since its request in ms, "->" for
// sent and "<-" for received, the station, what the frame means, its bytes in hex, and its verdict when it
// is not a plain request or answer:
//      0.000    0.000 -> 1 read 0x0102 ×1  01 03 01 02 00 01 24 36
//      4.211    4.211 <- 1 answer 5000  01 03 02 13 88 B5 12
//    204.870  204.870 <- 1 no answer  [no answer]
std::string TraceLine(const TrafficFrame& frame, int64_t firstUs);

// Prints every frame the links record while it lives, in the order they were recorded: a reader thread
// takes them from the tap every few milliseconds and formats them there, so the link threads only copy.
// The last frames are printed when it ends.
class TrafficTrace {
public:
    TrafficTrace(std::shared_ptr<TrafficTap> tap, std::FILE* out);
    ~TrafficTrace();
    TrafficTrace(const TrafficTrace&) = delete;
    TrafficTrace& operator=(const TrafficTrace&) = delete;

private:
    void Drain();
    void Read();

    const std::shared_ptr<TrafficTap> tap;
    std::FILE* const out;
    int64_t firstUs = 0;
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::thread reader;
};
