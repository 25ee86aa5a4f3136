#include "devicedata/StationEntry.h"

#include <utility>

StationEntry::StationEntry() : deviceData(std::make_unique<DeviceData>()) {}

StationEntry::StationEntry(DeviceDescription description)
    : description(std::move(description)), deviceData(std::make_unique<DeviceData>()) {}

void StationEntry::SetData(std::unique_ptr<DeviceData> data) {
    deviceData = data ? std::move(data) : std::make_unique<DeviceData>();
    deviceData->station = station;
}

void StationEntry::SetStation(int32_t address) {
    station = address;
    deviceData->station = address;
}
