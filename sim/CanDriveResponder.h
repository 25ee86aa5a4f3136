#pragma once

#include "platform/CanFrame.h"
#include "sim/SimulatedDrive.h"

// Answers the drive protocol's CAN frames for a simulated drive: a read (command 0x04) or write (0x05)
// from the host becomes the echo-shaped answer, or the error answer (command 0xFF) when the drive refuses
// the register or the value. Transport-independent; the virtual bus and the slcan server use it.
class CanDriveResponder {
public:
    explicit CanDriveResponder(SimulatedDrive& drive) : drive(drive) {}

    // False when the drive stays silent: not a request of the protocol, another station, or a fault
    // switch (a corrupted answer never passes a CAN controller's own check, so it is lost).
    bool Answer(const CanFrame& request, CanFrame& answer);

private:
    SimulatedDrive& drive;
};
