/*
 * Gives a station its own device data, or shared records until Data() first needs a private copy.
 * Constructors, SetData and ShareData keep at least one of deviceData and sharedRecords set.
 * dataLock guards the switch between them.
 */
#include "devicedata/StationEntry.h"

#include <utility>

StationEntry::StationEntry() : deviceData(std::make_unique<DeviceData>()) {}

StationEntry::StationEntry(DeviceDescription description)
    : description(std::move(description)), deviceData(std::make_unique<DeviceData>()) {}

DeviceData& StationEntry::Data() {
    return const_cast<DeviceData&>(std::as_const(*this).Data());
}

const DeviceData& StationEntry::Data() const {
    std::lock_guard guard(dataLock);
    if (!deviceData) {
        // sharedRecords is kept after the copy, so a reference that Records() returned earlier
        // stays valid.
        deviceData = sharedRecords->Copy();
        deviceData->station = station;
    }
    return *deviceData;
}

void StationEntry::SetData(std::unique_ptr<DeviceData> data) {
    std::lock_guard guard(dataLock);
    sharedRecords.reset();
    deviceData = data ? std::move(data) : std::make_unique<DeviceData>();
    deviceData->station = station;
}

void StationEntry::ShareData(std::shared_ptr<const DeviceData> records) {
    // Handed over before locking, because SetData takes dataLock itself and a std::mutex must not
    // be locked twice by one thread.
    if (!records) return SetData(nullptr);
    std::lock_guard guard(dataLock);
    sharedRecords = std::move(records);
    deviceData.reset();
}

const DeviceData& StationEntry::Records() const {
    std::lock_guard guard(dataLock);
    return deviceData ? *deviceData : *sharedRecords;
}

void StationEntry::SetStation(int32_t address) {
    std::lock_guard guard(dataLock);
    station = address;
    if (deviceData) deviceData->station = address;
}
