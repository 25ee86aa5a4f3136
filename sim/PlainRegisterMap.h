#pragma once

#include <cstddef>
#include <vector>

#include "sim/RegisterMap.h"

// A drive without a device database: registers 0x0000 to 0x2FFF are all writable and each starts
// holding its own address. A written value outside [lowest, highest] is refused.
class PlainRegisterMap : public RegisterMap {
public:
    static constexpr uint16_t kLastRegister = 0x2FFF;

    explicit PlainRegisterMap(uint16_t lowest = 0, uint16_t highest = 0xFFFF);
    Access Read(uint16_t address, uint16_t& value) override;
    Access Write(uint16_t address, uint16_t value) override;

private:
    std::vector<uint16_t> registers;
    uint16_t lowest;
    uint16_t highest;
};
