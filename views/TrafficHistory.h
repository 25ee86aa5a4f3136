#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "comm/TrafficFrame.h"

// The frames the traffic page keeps: a ring of the last `capacity` frames, each known by its absolute
// index (0 for the first frame appended since the last clear, counting on). An index below FirstIndex
// has been overwritten by newer frames.
class TrafficHistory {
public:
    static constexpr std::size_t kCapacity = 100000;

    explicit TrafficHistory(std::size_t capacity = kCapacity) : capacity(capacity) {}

    void Append(const TrafficFrame& frame);
    void Clear();

    uint64_t FirstIndex() const { return end > capacity ? end - capacity : 0; }
    uint64_t EndIndex() const { return end; }
    std::size_t Size() const { return static_cast<std::size_t>(end - FirstIndex()); }
    std::size_t Capacity() const { return capacity; }
    // The frame at an index between FirstIndex and EndIndex.
    const TrafficFrame& At(uint64_t index) const { return slots[static_cast<std::size_t>(index % capacity)]; }
    // The time of the first frame since the last clear: the zero of the time column.
    int64_t StartUs() const { return startUs; }

private:
    std::size_t capacity;
    std::vector<TrafficFrame> slots;
    uint64_t end = 0;
    int64_t startUs = 0;
};
