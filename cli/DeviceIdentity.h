#pragma once

#include <string>
#include <vector>

#include "files/ParametersFile.h"

// Which device a database describes, as a parameters file names it: the database file name and the
// device types the device catalogue ("DeviceList.xml" beside the database) lists for it.
struct DeviceIdentity {
    std::string dataBase;  // "DemoInverter.db"
    std::vector<std::string>
        types;  // "DD300 Inverter", ...; the database's own name when no catalogue lists it

    static DeviceIdentity Of(const std::string& databasePath);

    // True when set was made for this device; otherwise why refuses it.
    bool Accepts(const ParameterSet& set, std::string& why) const;
};
