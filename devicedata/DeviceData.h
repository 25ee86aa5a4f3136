#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devicedata/DeviceRecords.h"
#include "devicedata/RecordList.h"

// A station's in-memory copy of its device database. Filled once by LoadDeviceData; afterwards only
// ParameterRecord::lastValue changes.
class DeviceData {
public:
    DeviceData() = default;
    DeviceData(const DeviceData&) = delete;
    DeviceData& operator=(const DeviceData&) = delete;

    RecordList<AlarmWordRecord> alarmWords;
    RecordList<MonitorParamRecord> monitorParams;
    RecordList<OperateWordRecord> operateWords;
    RecordList<ParameterGroup> groups;
    RecordList<StateWordRecord> stateWords;
    RecordList<SelectListRecord> selectList;
    RecordList<SelfDefRecord> selfDefs;
    // Every Parameter row in table order, also those that belong to no group; owns the records
    // that the groups refer to.
    RecordList<ParameterRecord> parameters;
    int32_t station = 0;

    // A copy as a fresh read of the same database gives it: the same records, its groups listing its own
    // function codes, every last value 0. Stations of one database share the read this way.
    std::unique_ptr<DeviceData> Copy() const;

    // First function code with the register address, walking the groups in order.
    ParameterRecord* FindParameter(int32_t registerAddress) const;
    // First function code whose text equals functionCode (e.g. "F01.02"), walking the groups in order.
    ParameterRecord* FindParameter(std::string_view functionCode) const;
    // The function code at position index of group position group.
    ParameterRecord* ParameterAt(std::size_t group, std::size_t index) const;
    // The enumerated texts of the function code at registerAddress; the position is the raw value.
    std::vector<const SelectListRecord*> SelectTexts(int32_t registerAddress) const;
    // The texts of the fault codes: the select-list entries on the first alarm word's register, each naming
    // the code in its value column (the first entry of a code wins). Empty without an alarm word.
    std::map<uint16_t, std::string> FaultTexts() const;
    // Number of function codes over all groups (a code in two groups counts twice, as it is shown twice).
    std::size_t GroupedParameterCount() const;
};
