#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devicedata/DeviceData.h"

// The register map of a drive model as its device database describes it, in a form a register server
// (the drive simulator) can serve from. Raw values and limits are those of the database; a write
// carries the low 16 bits of a raw value.
class DeviceRegisterTable {
public:
    struct FunctionCode {
        std::string functionCode;  // "F01.02"
        std::string name;
        uint16_t address = 0;
        int32_t initialValue = 0;  // raw value the drive holds after a factory reset
        int32_t minimum = 0;
        int32_t maximum = 0;
        std::string formatCode;
        std::size_t selectCount = 0;  // number of enumerated texts; 0 when the value is not enumerated
    };
    struct MonitorValue {
        std::string name;
        uint16_t address = 0;
    };
    struct StateBit {
        std::string text;
        int32_t mask = 0;
        int32_t testKind = 0;  // 1: on when (word AND mask) != 0; 0: on when word == mask
    };
    struct StateWord {
        uint16_t address = 0;
        std::vector<StateBit> bits;  // the indicators on this register, table order
    };
    struct AlarmWord {
        uint16_t address = 0;
        std::string text;
        int32_t mask = 0;
    };
    struct Command {
        std::string name;  // e.g. "Forward run"
        uint16_t address = 0;
        uint16_t value = 0;
    };
    struct Setting {
        std::string name;
        uint16_t address = 0;
        int32_t minimum = 0;
        int32_t maximum = 0;
        std::string formatCode;
    };

    // Reads the device database at path (read-only). No table and error text on failure.
    static std::optional<DeviceRegisterTable> Load(const std::string& path, std::string* error = nullptr);
    static DeviceRegisterTable FromDeviceData(const DeviceData& data);

    // Every function code once per register address, in Parameter table order (first row wins).
    const std::vector<FunctionCode>& FunctionCodes() const { return functionCodes; }
    const std::vector<MonitorValue>& MonitorValues() const { return monitorValues; }
    // One entry per distinct state word register, in order of first appearance.
    const std::vector<StateWord>& StateWords() const { return stateWords; }
    // Every alarm row; the monitor view polls the first one.
    const std::vector<AlarmWord>& AlarmWords() const { return alarmWords; }
    const std::vector<Command>& Commands() const { return commands; }
    const std::vector<Setting>& Settings() const { return settings; }

    const FunctionCode* FindFunctionCode(uint16_t address) const;
    const FunctionCode* FindFunctionCode(std::string_view functionCode) const;
    const Setting* FindSetting(uint16_t address) const;
    // Commands written to address, table order.
    std::vector<const Command*> CommandsAt(uint16_t address) const;
    // The first state word / alarm word register, if the database has one.
    std::optional<uint16_t> StateWordAddress() const;
    std::optional<uint16_t> AlarmWordAddress() const;

private:
    std::vector<FunctionCode> functionCodes;
    std::vector<MonitorValue> monitorValues;
    std::vector<StateWord> stateWords;
    std::vector<AlarmWord> alarmWords;
    std::vector<Command> commands;
    std::vector<Setting> settings;
};
