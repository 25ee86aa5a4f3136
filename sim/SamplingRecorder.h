#pragma once

#include <array>
#include <cstdint>

#include "sim/RegisterMap.h"

// The drive's sampling registers 0x0180 to 0x01AE: rate, count and channel sources, the block request
// and its ready echo, the control word (0 reset, 0x37 start, 0x38 finish; the master's byte order puts
// them on the wire as 0x3700 and 0x3800, and both forms are taken) and four windows of ten samples, one
// per channel. A start records 250 samples per channel: a sine, a triangle, a square and a sawtooth.
class SamplingRecorder {
public:
    static constexpr uint16_t kFirst = 0x0180;
    static constexpr uint16_t kBlockRequest = 0x0184;
    static constexpr uint16_t kBlockReady = 0x0185;
    static constexpr uint16_t kControl = 0x0186;
    static constexpr uint16_t kFirstWindow = 0x0187;
    static constexpr int kWindowSize = 10;
    static constexpr int kChannels = 4;
    static constexpr int kSamples = 250;
    static constexpr uint16_t kLast = kFirstWindow + kChannels * kWindowSize - 1;

    static bool Owns(uint16_t address) { return address >= kFirst && address <= kLast; }

    RegisterMap::Access Read(uint16_t address, uint16_t& value) const;
    RegisterMap::Access Write(uint16_t address, uint16_t value);

    // The recorded sample of a channel (0-3) at an index (0-249).
    static uint16_t Sample(int channel, int index);

private:
    static int Decode(uint16_t value);  // undoes the master's byte exchange of small values
    int RequestedBlock() const;

    std::array<uint16_t, 4> settings{};  // rate, count, sources 1-2, sources 3-4
    uint16_t blockRequest = 0;
    uint16_t control = 0;
    bool recorded = false;
};
