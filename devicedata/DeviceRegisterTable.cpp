/*
 * Flattens the records of a loaded device database into plain value lists that a register server
 * can search by address. Load reads the database into a temporary station entry and passes its
 * data to FromDeviceData, which copies the fields out and narrows addresses to 16 bits. The
 * lookups then scan those lists from the front and return the first match or, for commands, each
 * match.
 */
#include "devicedata/DeviceRegisterTable.h"

#include <algorithm>
#include <set>

#include "devicedata/DeviceDataLoader.h"
#include "devicedata/StationEntry.h"

namespace {

uint16_t Register(int32_t address) {
    // Keeps the low 16 bits: 65537 becomes 1 and -1 becomes 65535.
    return static_cast<uint16_t>(address & 0xFFFF);
}

}  // namespace

std::optional<DeviceRegisterTable> DeviceRegisterTable::Load(const std::string& path, std::string* error) {
    StationEntry entry;
    if (LoadDeviceData(path, &entry, error) != 1) return std::nullopt;
    // The entry dies on return, so the table must hold copies and no pointers into the device
    // data.
    return FromDeviceData(entry.Data());
}

DeviceRegisterTable DeviceRegisterTable::FromDeviceData(const DeviceData& data) {
    DeviceRegisterTable table;
    std::set<uint16_t> seen;
    for (const auto& record : data.parameters) {
        uint16_t address = Register(record->registerAddress);
        // Duplicates are judged after narrowing, so a row at 65537 is dropped when register 1 was
        // already seen.
        if (!seen.insert(address).second) continue;
        // The select texts are looked up by the record's full address, not by the narrowed one.
        table.functionCodes.push_back({record->functionCode, record->name, address, record->initialValue,
                                       record->minimum, record->maximum, record->formatCode,
                                       data.SelectTexts(record->registerAddress).size()});
    }
    for (const auto& record : data.monitorParams) {
        table.monitorValues.push_back({record->name, Register(record->registerAddress)});
    }
    for (const auto& record : data.stateWords) {
        uint16_t address = Register(record->registerAddress);
        // Rows sharing a register are gathered under one word even when they are not adjacent:
        // registers 5, 6, 5 give two words, the first with two bits.
        auto word = std::find_if(table.stateWords.begin(), table.stateWords.end(),
                                 [address](const StateWord& w) { return w.address == address; });
        if (word == table.stateWords.end()) {
            table.stateWords.push_back({address, {}});
            // push_back may move the vector's storage, so the iterator has to be taken again.
            word = table.stateWords.end() - 1;
        }
        word->bits.push_back({record->text, record->mask, record->testKind});
    }
    for (const auto& record : data.alarmWords) {
        table.alarmWords.push_back({Register(record->registerAddress), record->text, record->mask});
    }
    for (const auto& record : data.operateWords) {
        table.commands.push_back(
            {record->name, Register(record->registerAddress), static_cast<uint16_t>(record->value & 0xFFFF)});
    }
    for (const auto& record : data.selfDefs) {
        table.settings.push_back({record->name, Register(record->registerAddress), record->minimum,
                                  record->maximum, record->formatCode});
    }
    return table;
}

const DeviceRegisterTable::FunctionCode* DeviceRegisterTable::FindFunctionCode(uint16_t address) const {
    for (const FunctionCode& code : functionCodes) {
        if (code.address == address) return &code;
    }
    return nullptr;
}

const DeviceRegisterTable::FunctionCode* DeviceRegisterTable::FindFunctionCode(
    std::string_view functionCode) const {
    for (const FunctionCode& code : functionCodes) {
        if (code.functionCode == functionCode) return &code;
    }
    return nullptr;
}

const DeviceRegisterTable::Setting* DeviceRegisterTable::FindSetting(uint16_t address) const {
    for (const Setting& setting : settings) {
        if (setting.address == address) return &setting;
    }
    return nullptr;
}

// The pointers refer to elements of this table and must not outlive it; no match gives an empty
// list.
std::vector<const DeviceRegisterTable::Command*> DeviceRegisterTable::CommandsAt(uint16_t address) const {
    std::vector<const Command*> found;
    for (const Command& command : commands) {
        if (command.address == address) found.push_back(&command);
    }
    return found;
}

std::optional<uint16_t> DeviceRegisterTable::StateWordAddress() const {
    if (stateWords.empty()) return std::nullopt;
    return stateWords.front().address;
}

std::optional<uint16_t> DeviceRegisterTable::AlarmWordAddress() const {
    if (alarmWords.empty()) return std::nullopt;
    return alarmWords.front().address;
}
