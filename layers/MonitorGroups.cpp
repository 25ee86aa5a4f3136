/*
 * Keeps the list of monitored groups that the window edits and the polling layer walks. Groups are
 * appended under rising ids, and removal keeps the order of the rest, which the layer's round
 * robin relies on.
 */
#include "layers/MonitorGroups.h"

#include <algorithm>

int MonitorGroups::Add(int32_t station, std::vector<MonitorStateRow> stateRows,
                       std::vector<MonitorValueRow> valueRows, std::shared_ptr<const MonitorAlarm> alarm) {
    std::lock_guard guard(lock);
    MonitorGroup group;
    group.id = nextId++;
    group.station = station;
    group.stateRows = std::move(stateRows);
    group.valueRows = std::move(valueRows);
    group.alarm = std::move(alarm);
    groups.push_back(std::move(group));
    return groups.back().id;
}

bool MonitorGroups::Remove(int groupId) {
    std::lock_guard guard(lock);
    const auto removed = std::erase_if(groups, [&](const MonitorGroup& g) { return g.id == groupId; });
    return removed > 0;
}

int MonitorGroups::RemoveStation(int32_t station) {
    std::lock_guard guard(lock);
    return static_cast<int>(
        std::erase_if(groups, [&](const MonitorGroup& g) { return g.station == station; }));
}

void MonitorGroups::RemoveAll() {
    std::lock_guard guard(lock);
    // nextId is left alone: if the last group had id 3, the next one added gets 4, so an old id
    // cannot match a new group.
    groups.clear();
}

bool MonitorGroups::SetPolled(int groupId, int valueRow, bool polled) {
    std::lock_guard guard(lock);
    for (MonitorGroup& group : groups) {
        if (group.id != groupId) continue;
        // The negative test comes first, since the row is used as an index below.
        if (valueRow < 0 || valueRow >= static_cast<int>(group.valueRows.size())) return false;
        group.valueRows[valueRow].polled = polled;
        return true;
    }
    return false;
}

std::vector<MonitorGroup> MonitorGroups::Snapshot() const {
    std::lock_guard guard(lock);
    // Rows are copied, but the alarm descriptions stay shared with the live groups through their
    // pointers.
    return groups;
}

bool MonitorGroups::Contains(int groupId) const {
    std::lock_guard guard(lock);
    // The answer can be outdated on return unless the caller holds the monitor lock around its own
    // use of it.
    return std::any_of(groups.begin(), groups.end(), [&](const MonitorGroup& g) { return g.id == groupId; });
}

std::size_t MonitorGroups::Count() const {
    std::lock_guard guard(lock);
    return groups.size();
}
