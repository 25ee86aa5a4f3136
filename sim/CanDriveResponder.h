#pragma once

#include "platform/CanFrame.h"
#include "sim/DriveSlave.h"

// The CAN front end of the simulated drive: a read or write from the host becomes the echo-shaped answer,
// or the error answer when the drive refuses the register or the value. Transport-independent; the
// virtual bus and the slcan server use it.
class CanDriveResponder {
public:
    explicit CanDriveResponder(SimulatedDrive& drive) : slave(drive, 1) {}

    // False when the drive stays silent: not a request of the protocol, another station, or a fault
    // switch (a corrupted answer never passes a CAN controller's own check, so it is lost).
    bool Answer(const CanFrame& request, CanFrame& answer);

private:
    DriveSlave slave;
};
