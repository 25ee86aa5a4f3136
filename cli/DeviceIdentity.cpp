/*
 * Works out which device types a database stands for by looking its file name up in the catalogue
 * beside it, then holds a parameters file against that. Both the database name and the device type
 * must match exactly.
 */
#include "cli/DeviceIdentity.h"

#include <algorithm>
#include <filesystem>

#include "devicedata/DeviceCatalogue.h"

DeviceIdentity DeviceIdentity::Of(const std::string& databasePath) {
    const std::filesystem::path path(databasePath);
    DeviceIdentity identity;
    identity.dataBase = path.filename().string();
    DeviceCatalogue catalogue;
    if (catalogue.LoadCatalogue((path.parent_path() / "DeviceList.xml").string())) {
        for (const auto& group : catalogue.Groups()) {
            for (const auto& device : group.devices) {
                if (device.database == identity.dataBase) identity.types.push_back(device.type);
            }
        }
    }
    // Keeps types from being empty, so a file can still be accepted without a catalogue entry:
    // "DemoInverter.db" then stands for the type "DemoInverter".
    if (identity.types.empty()) identity.types.push_back(path.stem().string());
    return identity;
}

bool DeviceIdentity::Accepts(const ParameterSet& set, std::string& why) const {
    if (set.dataBase != dataBase) {
        why = "the file is for the database " + set.dataBase + ", not " + dataBase;
        return false;
    }
    if (std::find(types.begin(), types.end(), set.deviceType) == types.end()) {
        why = "the file is for the device type " + set.deviceType + ", which " + dataBase +
              " does not describe";
        return false;
    }
    return true;
}
