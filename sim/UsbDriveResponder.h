#pragma once

#include <array>
#include <cstdint>

#include "sim/SimulatedDrive.h"

// Answers the drive's 64-byte USB frames for a simulated drive: the Modbus request body between 0x55,
// its length and 0xAA, answered the same way (a read with its registers, a write with its echo, a
// refused register with a Modbus exception). Transport-independent.
class UsbDriveResponder {
public:
    static constexpr int kFrameSize = 64;
    using Frame = std::array<uint8_t, kFrameSize>;

    explicit UsbDriveResponder(SimulatedDrive& drive) : drive(drive) {}

    // False when the drive stays silent: an invalid frame, another station, or the silence switch.
    bool Answer(const uint8_t* request, int length, Frame& answer);

private:
    SimulatedDrive& drive;
};
