#include "sim/RegisterMapFactory.h"

#include "sim/PlainRegisterMap.h"

std::unique_ptr<RegisterMap> MakeRegisterMap(const std::string& databasePath, std::string& error,
                                             uint16_t lowest, uint16_t highest) {
    if (databasePath.empty()) return std::make_unique<PlainRegisterMap>(lowest, highest);
    error = "device databases are not supported by this build: " + databasePath;
    return nullptr;
}
