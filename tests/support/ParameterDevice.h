#pragma once

#include <memory>
#include <string>

#include "devicedata/DeviceData.h"
#include "devicedata/LanguageTable.h"

namespace test_support {

struct ParameterSpec {
    const char* functionCode;
    int32_t registerAddress;
    const char* formatCode;
    int32_t minimum;
    int32_t maximum;
    int32_t initialValue;
};

inline ParameterGroup* AddGroup(DeviceData& device, const std::string& code) {
    auto group = std::make_unique<ParameterGroup>();
    group->number = static_cast<int32_t>(device.groups.Count());
    group->code = code;
    group->name = code + " group";
    return device.groups.Append(std::move(group));
}

inline ParameterRecord* AddParameter(DeviceData& device, ParameterGroup* group, const ParameterSpec& spec) {
    auto record = std::make_unique<ParameterRecord>();
    record->functionCode = spec.functionCode;
    record->registerAddress = spec.registerAddress;
    record->formatCode = spec.formatCode;
    record->minimum = spec.minimum;
    record->maximum = spec.maximum;
    record->initialValue = spec.initialValue;
    record->lastValue = spec.initialValue;
    record->name = std::string("Name of ") + spec.functionCode;
    record->minimumText = std::to_string(spec.minimum);
    record->maximumText = std::to_string(spec.maximum);
    record->defaultText = std::to_string(spec.initialValue);
    record->extraText = "note";
    record->group = group;
    ParameterRecord* stored = device.parameters.Append(std::move(record));
    group->parameters.push_back(stored);
    return stored;
}

inline void AddSelectEntry(DeviceData& device, int32_t registerAddress, const std::string& text) {
    auto entry = std::make_unique<SelectListRecord>();
    entry->registerAddress = registerAddress;
    entry->text = text;
    device.selectList.Append(std::move(entry));
}

// A small inverter: F00.00 (register 0, three choices), F00.01 (register 1, "0.1", 0.0 to 50.0),
// F01.02 (register 0x102, decimal 0 to 500) and F01.03 (register 0x103, hexadecimal "4").
inline void FillSmallInverter(DeviceData& device, int32_t station) {
    device.station = station;
    ParameterGroup* f00 = AddGroup(device, "F00");
    AddParameter(device, f00, {"F00.00", 0, "1", 0, 2, 1});
    AddParameter(device, f00, {"F00.01", 1, "0.1", 0, 500, 100});
    ParameterGroup* f01 = AddGroup(device, "F01");
    AddParameter(device, f01, {"F01.02", 0x102, "1", 0, 500, 50});
    AddParameter(device, f01, {"F01.03", 0x103, "4", 0, 0xFFFF, 0x1A2});
    AddSelectEntry(device, 0, "0: Vector");
    AddSelectEntry(device, 0, "1: V/F");
    AddSelectEntry(device, 0, "2: Closed loop");
}

// English language texts up to the value cells' own: text N reads "text N" except the reason a row
// holds no value (31), the lead of a failed check (32) and the mark of a value outside a list (33).
inline LanguageTable ValueCellTexts() {
    LanguageTable texts;
    for (int id = 1; id <= 30; ++id) texts.Append("text " + std::to_string(id));
    texts.Append("Not written: no value.");
    texts.Append("Not written:");
    texts.Append("(not in list)");
    texts.SetLanguage(LanguageTable::kEnglish);
    return texts;
}

}  // namespace test_support
