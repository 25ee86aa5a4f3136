#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim/RegisterMap.h"

// The register map of the simulated drive: from a device database when one is named, otherwise plain
// registers (written values limited to [lowest, highest]). Returns null with error filled when the
// database cannot be used.
std::unique_ptr<RegisterMap> MakeRegisterMap(const std::string& databasePath, std::string& error,
                                             uint16_t lowest = 0, uint16_t highest = 0xFFFF);
