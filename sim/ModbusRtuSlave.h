#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/ModbusRtu.h"
#include "sim/DriveSlave.h"

// The serial front end of the simulated drive: answers Modbus RTU request frames (up to 125 registers a
// read). Frames with a wrong check word get no answer; a corrupted answer has a wrong check word.
class ModbusRtuSlave {
public:
    explicit ModbusRtuSlave(SimulatedDrive& drive) : slave(drive, ModbusRtu::kMaxReadRegisters) {}

    // The answer frame, or empty when the drive stays silent.
    std::vector<uint8_t> Answer(const uint8_t* frame, size_t length);

private:
    DriveSlave slave;
};
