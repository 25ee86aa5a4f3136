/*
 * Copies a station's device data and answers lookups on it. The groups hold plain pointers to
 * records owned by the parameters list, so Copy duplicates both lists and then redirects every
 * link to the new records. Parameter lookups walk the groups, while the text lookups scan the
 * select list; FaultTexts builds on SelectTexts. The pointers handed out refer to records this
 * object owns.
 */
#include "devicedata/DeviceData.h"

#include <unordered_map>

namespace {

// Suits records that hold no pointers to other records, since each one is duplicated by its copy
// constructor as it stands.
template <typename Record>
void CopyRecords(const RecordList<Record>& from, RecordList<Record>& to) {
    for (const auto& record : from) to.Append(std::make_unique<Record>(*record));
}

// Every field but the last value and the group, which the copy fills in itself.
std::unique_ptr<ParameterRecord> CopyParameter(const ParameterRecord& from) {
    auto to = std::make_unique<ParameterRecord>();
    to->column0 = from.column0;
    to->initialValue = from.initialValue;
    to->minimum = from.minimum;
    to->maximum = from.maximum;
    to->column11 = from.column11;
    to->formatCode = from.formatCode;
    to->extraText = from.extraText;
    to->name = from.name;
    to->functionCode = from.functionCode;
    to->minimumText = from.minimumText;
    to->maximumText = from.maximumText;
    to->defaultText = from.defaultText;
    to->registerAddress = from.registerAddress;
    return to;
}

}  // namespace

std::unique_ptr<DeviceData> DeviceData::Copy() const {
    auto copy = std::make_unique<DeviceData>();
    CopyRecords(alarmWords, copy->alarmWords);
    CopyRecords(monitorParams, copy->monitorParams);
    CopyRecords(operateWords, copy->operateWords);
    CopyRecords(stateWords, copy->stateWords);
    CopyRecords(selectList, copy->selectList);
    CopyRecords(selfDefs, copy->selfDefs);
    // Maps each original group to its copy, so links can be redirected by address.
    std::unordered_map<const ParameterGroup*, ParameterGroup*> groupCopies;
    for (const auto& group : groups) {
        auto groupCopy = std::make_unique<ParameterGroup>(*group);
        // The copied list still points at this object's parameters; it is refilled below, once
        // their copies exist.
        groupCopy->parameters.clear();
        groupCopies[group.get()] = copy->groups.Append(std::move(groupCopy));
    }
    std::unordered_map<const ParameterRecord*, ParameterRecord*> parameterCopies;
    for (const auto& record : parameters) {
        ParameterRecord* added = copy->parameters.Append(CopyParameter(*record));
        // The groups must be copied first: at() throws for a group that is not in the map.
        if (record->group != nullptr) added->group = groupCopies.at(record->group);
        parameterCopies[record.get()] = added;
    }
    // The lists are rebuilt from the original lists, not from record->group, because a record can
    // stand in several groups but refers to just one. This also keeps the order within each group.
    for (const auto& group : groups) {
        ParameterGroup* groupCopy = groupCopies.at(group.get());
        for (const ParameterRecord* record : group->parameters)
            groupCopy->parameters.push_back(parameterCopies.at(record));
    }
    copy->station = station;
    return copy;
}

// A record that belongs to no group is not found, although it is in parameters. The result is null
// when nothing matches.
ParameterRecord* DeviceData::FindParameter(int32_t registerAddress) const {
    for (const auto& group : groups) {
        for (ParameterRecord* record : group->parameters) {
            if (record->registerAddress == registerAddress) return record;
        }
    }
    return nullptr;
}

// The whole text must match: "F01" does not find "F01.02".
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

// Entries keep their table order, and the result is empty when the register has none.
std::vector<const SelectListRecord*> DeviceData::SelectTexts(int32_t registerAddress) const {
    std::vector<const SelectListRecord*> texts;
    for (const auto& entry : selectList) {
        if (entry->registerAddress == registerAddress) texts.push_back(entry.get());
    }
    return texts;
}

std::map<uint16_t, std::string> DeviceData::FaultTexts() const {
    std::map<uint16_t, std::string> texts;
    const AlarmWordRecord* alarm = alarmWords.At(0);
    if (alarm == nullptr) return texts;
    for (const SelectListRecord* entry : SelectTexts(alarm->registerAddress)) {
        // A value outside 16 bits is skipped, as the cast would turn 65537 into code 1.
        if (entry->column3 < 0 || entry->column3 > 0xFFFF) continue;
        // emplace leaves an existing key alone, which is what makes the first entry of a code win.
        texts.emplace(static_cast<uint16_t>(entry->column3), entry->text);
    }
    return texts;
}

std::size_t DeviceData::GroupedParameterCount() const {
    std::size_t count = 0;
    for (const auto& group : groups) count += group->ParameterCount();
    return count;
}
