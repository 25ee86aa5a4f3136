/*
 * Chooses between the two register maps by whether a database path is given, and reports a failed
 * load through the error text.
 */
#include "sim/RegisterMapFactory.h"

#include "devicedata/DeviceRegisterTable.h"
#include "sim/DatabaseRegisterMap.h"
#include "sim/PlainRegisterMap.h"

std::unique_ptr<RegisterMap> MakeRegisterMap(const std::string& databasePath, std::string& error,
                                             uint16_t lowest, uint16_t highest) {
    if (databasePath.empty()) return std::make_unique<PlainRegisterMap>(lowest, highest);
    std::string loadError;
    const auto table = DeviceRegisterTable::Load(databasePath, &loadError);
    if (!table) {
        error = "cannot use the device database " + databasePath + ": " + loadError;
        return nullptr;
    }
    // lowest and highest play no part here, as the database brings its own limits; error is left
    // untouched.
    return std::make_unique<DatabaseRegisterMap>(*table);
}
