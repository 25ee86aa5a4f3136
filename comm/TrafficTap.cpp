/*
 * Passes frames from the link side to one reader through a ring indexed by two counters that only
 * grow. RecordBytes fills a frame from raw bytes and hands it to Record, which stores it and then
 * advances written; Take copies out everything up to written and then advances taken. Each side
 * moves its counter only after it has finished with the slots, which keeps a slot from being read
 * and overwritten at once.
 */
#include "comm/TrafficTap.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <mutex>

struct TrafficTap::Ring {
    std::array<TrafficFrame, kCapacity> slots{};
    // Frames put and taken since the start; their difference is what the ring holds.
    std::atomic<uint64_t> written{0};
    std::atomic<uint64_t> taken{0};
    std::atomic<uint64_t> dropped{0};
    // Normally one link thread writes; a thread left over from a timed-out stop may too. A writer that
    // finds the other one busy drops its frame rather than wait.
    std::mutex writer;
    uint64_t nextSequence = 1;
};

TrafficTap::TrafficTap() : ring(std::make_unique<Ring>()) {}

TrafficTap::~TrafficTap() = default;

int64_t TrafficTap::NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TrafficTap::Listen(bool on) {
    listening.store(on, std::memory_order_relaxed);
}

void TrafficTap::Record(TrafficFrame frame) {
    if (!listening.load(std::memory_order_relaxed)) return;
    if (frame.timeUs == 0) frame.timeUs = NowUs();
    std::unique_lock lock(ring->writer, std::try_to_lock);
    if (!lock.owns_lock()) {
        ring->dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const uint64_t written = ring->written.load(std::memory_order_relaxed);
    // With written at 8200 and taken at 8 the ring holds 8192 frames and is full: slot 8200 % 8192
    // = 8 is still unread. The acquire pairs with Take's release, so the reader's copy is complete
    // before a slot is reused.
    if (written - ring->taken.load(std::memory_order_acquire) >= kCapacity) {
        ring->dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // A dropped frame uses up no number, so the sequence shows no gap where frames were lost; only
    // Take's return value tells.
    frame.sequence = ring->nextSequence++;
    ring->slots[written % kCapacity] = frame;
    ring->written.store(written + 1, std::memory_order_release);
}

void TrafficTap::RecordBytes(TrafficDirection direction, TrafficLink link, TrafficVerdict verdict,
                             const uint8_t* bytes, std::size_t length, int64_t requestTimeUs, int64_t timeUs) {
    if (!listening.load(std::memory_order_relaxed)) return;
    if (bytes == nullptr) length = 0;  // an event without bytes, such as a timeout
    TrafficFrame frame;
    frame.direction = direction;
    frame.link = link;
    frame.verdict = verdict;
    frame.requestTimeUs = requestTimeUs;
    frame.timeUs = timeUs;
    frame.length = static_cast<uint16_t>(std::min<std::size_t>(length, TrafficFrame::kMaxBytes));
    if (frame.length > 0) std::memcpy(frame.bytes.data(), bytes, frame.length);
    if (length >= 1) frame.station = bytes[0];
    // Clears the exception bit: 0x83 is kept as function 0x03.
    if (length >= 2) frame.function = bytes[1] & 0x7F;
    if (verdict == TrafficVerdict::Exception && length >= 3) frame.exceptionCode = bytes[2];
    Record(frame);
}

uint64_t TrafficTap::Take(std::vector<TrafficFrame>& out) {
    const uint64_t written = ring->written.load(std::memory_order_acquire);
    uint64_t taken = ring->taken.load(std::memory_order_relaxed);
    out.reserve(out.size() + static_cast<std::size_t>(written - taken));
    for (; taken < written; ++taken) out.push_back(ring->slots[taken % kCapacity]);
    ring->taken.store(taken, std::memory_order_release);
    return ring->dropped.exchange(0, std::memory_order_relaxed);
}
