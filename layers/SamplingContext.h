#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>

// The four channels of a sampling run, 250 raw register values each, in the order they were read.
inline constexpr int kSamplingChannels = 4;
inline constexpr int kSamplesPerChannel = 250;
using SamplingSamples = std::array<std::array<uint16_t, kSamplesPerChannel>, kSamplingChannels>;

// The data of a sampling run: the settings the window copies in before it turns the mode word to 8,
// the step and block the monitor layer advances, and the sample buffers it fills. The window thread
// and the monitor layer both use it, so every access holds the context's own lock.
class SamplingContext {
public:
    static constexpr int kBlocks = 25;
    static constexpr int kBlockSamples = 10;
    static constexpr std::chrono::milliseconds kDefaultAckWait{400};

    SamplingContext() = default;
    SamplingContext(const SamplingContext&) = delete;
    SamplingContext& operator=(const SamplingContext&) = delete;

    void SetStation(int32_t station);
    int32_t Station() const;
    void SetRate(int32_t rate);
    int32_t Rate() const;
    void SetSampleCount(int32_t count);
    int32_t SampleCount() const;
    // pair 1 sets channels 1 and 2, pair 2 channels 3 and 4; other pairs change nothing.
    void SetChannels(int pair, int32_t first, int32_t second);
    // channel 1 to 4; 0 for others.
    int32_t Channel(int channel) const;

    void SetStep(int32_t step);
    int32_t GetStep() const;
    // Moves the step from expected to next; false (nothing changed) when the step is no longer expected,
    // for instance because the window restarted the run meanwhile.
    bool CompareAndSetStep(int32_t expected, int32_t next);
    void SetBlock(int32_t block);
    int32_t GetBlock() const;

    // How long a step waits for its acknowledgement before it asks again: the link's timeout times
    // (resends + 1) plus 100 ms, set when a run starts.
    void SetAckWait(std::chrono::milliseconds wait);
    std::chrono::milliseconds AckWait() const;

    // Stores ten values of a block (1 to kBlocks) for channel 1 to 4; out-of-range calls store nothing.
    void StoreBlock(int channel, int block, const std::array<uint16_t, kBlockSamples>& values);
    SamplingSamples Samples() const;

private:
    mutable std::mutex lock;
    int32_t station = 1;
    int32_t rate = 0;
    int32_t sampleCount = 0;
    std::array<int32_t, kSamplingChannels> channels{};
    int32_t block = 0;
    int32_t step = 0;
    std::chrono::milliseconds ackWait = kDefaultAckWait;
    SamplingSamples samples{};
};
