#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "comm/TrafficFrame.h"

// Where the link threads record every frame they send and receive, and where one reader (the traffic
// view, the command-line trace) takes them. Recording costs one atomic load while nobody listens. While
// someone listens, frames go into a bounded ring of fixed slots written by the link thread alone: the
// writer never waits and never allocates; when the reader falls behind and the ring is full, the frame is
// counted as dropped instead.
class TrafficTap {
public:
    static constexpr std::size_t kCapacity = 8192;

    TrafficTap();
    ~TrafficTap();
    TrafficTap(const TrafficTap&) = delete;
    TrafficTap& operator=(const TrafficTap&) = delete;

    // The reader starts and stops listening; frames recorded while nobody listens are not kept.
    void Listen(bool on);
    bool IsListening() const { return listening.load(std::memory_order_relaxed); }

    // Link thread side. Stamps the frame's time (when 0) and sequence and puts it in the ring.
    void Record(TrafficFrame frame);
    // Convenience for the links: the bytes of a frame with its verdict and what the link knows of it.
    // A timeUs of 0 is stamped now.
    void RecordBytes(TrafficDirection direction, TrafficLink link, TrafficVerdict verdict, const uint8_t* bytes,
                     std::size_t length, int64_t requestTimeUs = 0, int64_t timeUs = 0);

    // Reader side: appends what was recorded since the last call; returns how many frames were dropped
    // meanwhile because the ring was full.
    uint64_t Take(std::vector<TrafficFrame>& out);

    // Microseconds of the steady clock, the time base of every frame.
    static int64_t NowUs();

private:
    struct Ring;
    std::unique_ptr<Ring> ring;
    std::atomic<bool> listening{false};
};
