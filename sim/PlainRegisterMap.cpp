/*
 * Keeps a flat array of registers, indexed directly by address, with bounds on the values written.
 */
#include "sim/PlainRegisterMap.h"

// The last address is inclusive, so there are 0x3000 entries.
PlainRegisterMap::PlainRegisterMap(uint16_t lowest, uint16_t highest)
    : registers(kLastRegister + 1), lowest(lowest), highest(highest) {
    for (std::size_t i = 0; i < registers.size(); ++i) registers[i] = static_cast<uint16_t>(i);
}

RegisterMap::Access PlainRegisterMap::Read(uint16_t address, uint16_t& value) {
    if (address > kLastRegister) return Access::UnknownRegister;
    value = registers[address];
    return Access::Ok;
}

RegisterMap::Access PlainRegisterMap::Write(uint16_t address, uint16_t value) {
    // The address is judged first, so an unknown register is reported as such whatever the value.
    if (address > kLastRegister) return Access::UnknownRegister;
    if (value < lowest || value > highest) return Access::OutOfLimits;
    registers[address] = value;
    return Access::Ok;
}
