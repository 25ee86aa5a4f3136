#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "layers/FaultHistory.h"

// What the monitor page shows, described without widgets: one group per monitored station with its
// state-word rows and its value rows (the alarm row is a value row). The monitor layer polls from this
// description and the monitor view mirrors it; rows are addressed by the group's id and the row's
// position in its list, which never changes while the group lives.
//
// Every operation holds the monitor lock given at construction, the same lock the layer holds for a
// whole poll pass, so a group is never removed while a pass walks it. The lock is recursive: a caller
// may hold it around several operations (build a group and add it, for instance).
struct MonitorStateRow {
    uint32_t registerAddress = 0;
    int32_t bitMask = 0;
    // 1: the bit test (value AND bitMask not 0); 0: equality (value equals bitMask); others never change.
    int32_t testKind = 1;
};

struct MonitorValueRow {
    uint32_t registerAddress = 0;
    // Ticked for polling; a row that is not polled is neither asked for nor shown.
    bool polled = false;
};

// The station's fault code: the register of its first alarm word, the bits of it that hold the code, and
// how the codes read. Every read of the register goes into the fault history.
struct MonitorAlarm {
    uint32_t registerAddress = 0;
    uint16_t mask = 0xFFFF;
    FaultWording wording;
};

struct MonitorGroup {
    int id = 0;
    int32_t station = 0;
    std::vector<MonitorStateRow> stateRows;
    std::vector<MonitorValueRow> valueRows;
    // None when the station's device has no alarm word.
    std::shared_ptr<const MonitorAlarm> alarm;
};

class MonitorGroups {
public:
    explicit MonitorGroups(std::recursive_mutex& monitorLock) : lock(monitorLock) {}
    MonitorGroups(const MonitorGroups&) = delete;
    MonitorGroups& operator=(const MonitorGroups&) = delete;

    // Adds a group after the others and returns its id (ids start at 1 and are never reused).
    int Add(int32_t station, std::vector<MonitorStateRow> stateRows, std::vector<MonitorValueRow> valueRows,
            std::shared_ptr<const MonitorAlarm> alarm = nullptr);
    // False when no group has the id.
    bool Remove(int groupId);
    // Removes every group of the station; returns how many went.
    int RemoveStation(int32_t station);
    void RemoveAll();
    // Ticks or clears a value row for polling; false when the group or the row does not exist.
    bool SetPolled(int groupId, int valueRow, bool polled);

    // A copy of the groups, in the order they were added.
    std::vector<MonitorGroup> Snapshot() const;
    bool Contains(int groupId) const;
    std::size_t Count() const;

    // Runs visit(group) for every group in order while holding the monitor lock; visit must not add or
    // remove groups.
    template <typename Visit>
    void ForEach(Visit visit) const {
        std::lock_guard guard(lock);
        for (const MonitorGroup& group : groups) visit(group);
    }

    std::recursive_mutex& Lock() const { return lock; }

private:
    std::recursive_mutex& lock;
    std::vector<MonitorGroup> groups;
    int nextId = 1;
};
