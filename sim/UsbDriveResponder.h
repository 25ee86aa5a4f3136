#pragma once

#include <cstdint>

#include "protocol/UsbFrame.h"
#include "sim/DriveSlave.h"

// The USB front end of the simulated drive: answers the drive's 64-byte USB frames (one request frame
// inside each, up to ten registers a read) the same way. A corrupted answer has a wrong check word.
// Transport-independent.
class UsbDriveResponder {
public:
    static constexpr int kMaxReadRegisters = MessageRecord::kMaxRegisters;

    explicit UsbDriveResponder(SimulatedDrive& drive) : slave(drive, kMaxReadRegisters) {}

    // False when the drive stays silent: an invalid frame, another station, or the silence switch.
    bool Answer(const uint8_t* request, int length, UsbFrame::Frame& answer);

private:
    DriveSlave slave;
};
