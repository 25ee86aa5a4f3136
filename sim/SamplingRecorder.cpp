/*
 * Serves the sampling registers from a few stored words; window samples are computed at each read
 * from channel, block and position, not stored. The start code sets the recorded flag, a block
 * request then picks which ten samples the windows show, and the reset code clears both. Read and
 * Write subtract the first address unchecked, so callers test Owns first.
 */
#include "sim/SamplingRecorder.h"

#include <cmath>

// A zero low byte marks a swapped small value: 0x3700 gives 0x37, while 0x0037 passes unchanged.
int SamplingRecorder::Decode(uint16_t value) {
    return (value & 0xFF) == 0 ? value >> 8 : value;
}

int SamplingRecorder::RequestedBlock() const {
    return Decode(blockRequest);
}

uint16_t SamplingRecorder::Sample(int channel, int index) {
    constexpr double kPi = 3.14159265358979323846;
    const double phase = static_cast<double>(index % 125) / 125.0;  // two periods per run
    double shape = 0;
    switch (channel) {
        case 0:
            shape = std::sin(2 * kPi * phase);
            break;
        case 1:
            shape = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
            break;
        case 2:
            shape = phase < 0.5 ? 1 : -1;
            break;
        default:
            shape = 2 * phase - 1;
            break;
    }
    // The shape lies between -1 and 1, so the word stays within 1000 to 3000.
    return static_cast<uint16_t>(std::lround(2000 + 1000 * shape));
}

RegisterMap::Access SamplingRecorder::Read(uint16_t address, uint16_t& value) const {
    if (address < kBlockRequest) {
        value = settings[address - kFirst];
    } else if (address == kBlockRequest) {
        value = blockRequest;
    } else if (address == kBlockReady) {
        value = recorded ? blockRequest : 0;  // the block is ready as soon as it is asked for
    } else if (address == kControl) {
        value = control;
    } else {
        const int offset = address - kFirstWindow;
        const int channel = offset / kWindowSize;
        const int block = RequestedBlock();
        // Blocks count from 1. Address 0x0192 has offset 11, so with block 3 it shows channel 1,
        // index 20 + 1 = 21.
        const int index = (block - 1) * kWindowSize + offset % kWindowSize;
        value = recorded && block >= 1 && index < kSamples ? Sample(channel, index) : 0;
    }
    return RegisterMap::Access::Ok;
}

RegisterMap::Access SamplingRecorder::Write(uint16_t address, uint16_t value) {
    if (address < kBlockRequest) {
        settings[address - kFirst] = value;
    } else if (address == kBlockRequest) {
        const int block = Decode(value);
        if (block > kSamples / kWindowSize) return RegisterMap::Access::OutOfLimits;
        // Stored as sent, so the ready register echoes the master's own byte order.
        blockRequest = value;
    } else if (address == kControl) {
        const int code = Decode(value);
        if (code != 0 && code != 0x37 && code != 0x38) return RegisterMap::Access::OutOfLimits;
        control = value;
        if (code == 0) {
            recorded = false;
            blockRequest = 0;
        } else if (code == 0x37) {
            recorded = true;
        }
    } else {
        return RegisterMap::Access::UnknownRegister;  // ready echo and windows are read only
    }
    return RegisterMap::Access::Ok;
}
