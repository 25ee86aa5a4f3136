#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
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

    // The station's own device data. A station that shares the read of its database gets its own copy
    // here, the first time it is asked for; from any thread.
    DeviceData& Data();
    const DeviceData& Data() const;
    // Replaces the device data (the loader swaps in a completely read copy).
    void SetData(std::unique_ptr<DeviceData> data);
    // Takes the records another station of the same database read, without copying them yet: most
    // stations of a big bus are never opened, and a copy of a database costs far more than its icon.
    void ShareData(std::shared_ptr<const DeviceData> records);
    // What every station of the database holds alike (addresses, texts, limits), without making the
    // station's own copy. Its last values are not this station's: use Data() for those.
    const DeviceData& Records() const;

    // Sets the station address of the entry and of its device data.
    void SetStation(int32_t address);

    DeviceDescription description;
    int32_t station = 1;
    std::string text;

private:
    mutable std::mutex dataLock;
    mutable std::unique_ptr<DeviceData> deviceData;  // null while the shared read stands in for it
    std::shared_ptr<const DeviceData> sharedRecords;
};
