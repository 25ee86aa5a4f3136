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
    // A sampling run has read all its samples; the mode word still says sampling. The window draws them.
    virtual void SamplingFinished(const SamplingSamples& samples) = 0;
    // A sampling run is over (completed, or ended because its link closed) and the mode word is back to
    // normal operation: the window enables "StartSample" again.
    virtual void SamplingEnded() = 0;
    // The fault history has a new entry.
    virtual void FaultsRecorded() {}
};
