#pragma once

#include <cstdint>

#include "layers/SamplingContext.h"

// Where the monitor layer sends what the user should see. The layer calls it from its worker thread
// (a row's effects while it holds the monitor lock); the window's implementation only posts each call
// to the window thread, where the row is looked up again by group id and row (it may be gone).
class MonitorViewSink {
public:
    virtual ~MonitorViewSink() = default;

    // A state-word row's indicator, ticked or cleared.
    virtual void ShowStateBit(int groupId, int stateRow, bool ticked) = 0;
    // A polled value row's new value, the 16-bit register as read (shown as an unsigned number).
    virtual void ShowValue(int groupId, int valueRow, uint16_t value) = 0;
    // A sampling run has read block 1 to 25 of its 25 blocks.
    virtual void SamplingBlockDone(int block) = 0;
    // A sampling run has ended: the mode word is already 4; the window enables "StartSample" again
    // and draws the samples.
    virtual void SamplingFinished(const SamplingSamples& samples) = 0;
};
