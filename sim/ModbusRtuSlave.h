#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/SimulatedDrive.h"

// Answers Modbus RTU request frames as a drive does: read holding registers (3, 1 to 125 registers) and
// write one register (6); exception 1 for another function, 2 for an unknown register, 3 for a value
// outside its limits or a bad register count. Frames with a wrong check word or for another station get
// no answer. The fault switches of the drive apply.
class ModbusRtuSlave {
public:
    explicit ModbusRtuSlave(SimulatedDrive& drive) : drive(drive) {}

    // The answer frame, or empty when the drive stays silent.
    std::vector<uint8_t> Answer(const uint8_t* frame, size_t length);

private:
    std::vector<uint8_t> Exception(uint8_t station, uint8_t function, uint8_t code);
    std::vector<uint8_t> ReadAnswer(uint8_t station, const uint8_t* frame);
    std::vector<uint8_t> WriteAnswer(uint8_t station, const uint8_t* frame);

    SimulatedDrive& drive;
};
