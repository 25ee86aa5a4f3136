/*
 * Guards the settings, position and samples of a sampling run with one lock, taken anew by each
 * call. Every value is read whole, but another thread may change things between two calls, so
 * values fetched one after the other need not belong together. Channel, pair and block numbers
 * count from 1 and are turned into array indexes here.
 */
#include "layers/SamplingContext.h"

void SamplingContext::SetStation(int32_t value) {
    std::lock_guard guard(lock);
    station = value;
}

int32_t SamplingContext::Station() const {
    std::lock_guard guard(lock);
    return station;
}

void SamplingContext::SetRate(int32_t value) {
    std::lock_guard guard(lock);
    rate = value;
}

int32_t SamplingContext::Rate() const {
    std::lock_guard guard(lock);
    return rate;
}

void SamplingContext::SetSampleCount(int32_t value) {
    std::lock_guard guard(lock);
    sampleCount = value;
}

int32_t SamplingContext::SampleCount() const {
    std::lock_guard guard(lock);
    return sampleCount;
}

void SamplingContext::SetChannels(int pair, int32_t first, int32_t second) {
    if (pair != 1 && pair != 2) return;
    std::lock_guard guard(lock);
    // Pair 2 fills indexes 2 and 3, which are channels 3 and 4.
    channels[(pair - 1) * 2] = first;
    channels[(pair - 1) * 2 + 1] = second;
}

int32_t SamplingContext::Channel(int channel) const {
    if (channel < 1 || channel > kSamplingChannels) return 0;
    std::lock_guard guard(lock);
    return channels[channel - 1];
}

void SamplingContext::SetStep(int32_t value) {
    std::lock_guard guard(lock);
    step = value;
}

int32_t SamplingContext::GetStep() const {
    std::lock_guard guard(lock);
    return step;
}

bool SamplingContext::CompareAndSetStep(int32_t expected, int32_t next) {
    std::lock_guard guard(lock);
    // Check and change share one hold of the lock. With GetStep followed by SetStep, a restart in
    // between would be overwritten.
    if (step != expected) return false;
    step = next;
    return true;
}

void SamplingContext::SetBlock(int32_t value) {
    std::lock_guard guard(lock);
    block = value;
}

int32_t SamplingContext::GetBlock() const {
    std::lock_guard guard(lock);
    return block;
}

void SamplingContext::SetAckWait(std::chrono::milliseconds wait) {
    std::lock_guard guard(lock);
    ackWait = wait;
}

std::chrono::milliseconds SamplingContext::AckWait() const {
    std::lock_guard guard(lock);
    return ackWait;
}

void SamplingContext::StoreBlock(int channel, int blockNumber,
                                 const std::array<uint16_t, kBlockSamples>& values) {
    if (channel < 1 || channel > kSamplingChannels || blockNumber < 1 || blockNumber > kBlocks) return;
    std::lock_guard guard(lock);
    auto& buffer = samples[channel - 1];
    // Block 3 fills indexes 20 to 29, and block 25 ends at 249, the last sample.
    for (int i = 0; i < kBlockSamples; ++i) buffer[(blockNumber - 1) * kBlockSamples + i] = values[i];
}

SamplingSamples SamplingContext::Samples() const {
    std::lock_guard guard(lock);
    // The copy is made under the lock, so the caller can use it while further blocks are stored.
    return samples;
}
