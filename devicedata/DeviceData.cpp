#include "devicedata/DeviceData.h"

ParameterRecord* DeviceData::FindParameter(int32_t registerAddress) const {
    for (const auto& group : groups) {
        for (ParameterRecord* record : group->parameters) {
            if (record->registerAddress == registerAddress) return record;
        }
    }
    return nullptr;
}

ParameterRecord* DeviceData::FindParameter(std::string_view functionCode) const {
    for (const auto& group : groups) {
        for (ParameterRecord* record : group->parameters) {
            if (record->functionCode == functionCode) return record;
        }
    }
    return nullptr;
}

ParameterRecord* DeviceData::ParameterAt(std::size_t group, std::size_t index) const {
    const ParameterGroup* found = groups.At(group);
    return found != nullptr ? found->Parameter(index) : nullptr;
}

std::vector<const SelectListRecord*> DeviceData::SelectTexts(int32_t registerAddress) const {
    std::vector<const SelectListRecord*> texts;
    for (const auto& entry : selectList) {
        if (entry->registerAddress == registerAddress) texts.push_back(entry.get());
    }
    return texts;
}

std::size_t DeviceData::GroupedParameterCount() const {
    std::size_t count = 0;
    for (const auto& group : groups) count += group->ParameterCount();
    return count;
}
