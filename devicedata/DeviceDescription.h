#pragma once

#include <string>

// A drive model as the device catalogue lists it; a station keeps a copy for its device.
struct DeviceDescription {
    std::string company;
    std::string type;
    std::string picture;   // image file name
    std::string database;  // device database file name in the "DataBase" folder
    std::string version;
    std::string linkType;  // "COM", "CANBUS", "USB", or several joined by "-"
    std::string kind;      // "Inventer" or "Servo"; the catalogue leaves it empty, the wizard sets it
};
