#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "devicedata/DeviceData.h"
#include "devicedata/DeviceDescription.h"

// One station of the project: its device description, its device data and its address.
class StationEntry {
public:
    StationEntry();
    explicit StationEntry(DeviceDescription description);
    StationEntry(const StationEntry&) = delete;
    StationEntry& operator=(const StationEntry&) = delete;

    DeviceData& Data() { return *deviceData; }
    const DeviceData& Data() const { return *deviceData; }
    // Replaces the device data (the loader swaps in a completely read copy).
    void SetData(std::unique_ptr<DeviceData> data);

    // Sets the station address of the entry and of its device data.
    void SetStation(int32_t address);

    DeviceDescription description;
    int32_t station = 1;
    std::string text;

private:
    std::unique_ptr<DeviceData> deviceData;
};
