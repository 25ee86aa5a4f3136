#pragma once

#include <functional>
#include <vector>

#include "views/InventerMonitorGroup.h"
#include "views/NetBus.h"

class LanguageTable;
class StationList;

// The monitor page: the bus view's frame (PC, card, wires, rows, scrolling, colours) with one
// InventerMonitorGroup per monitored station hung under it, side by side when the view is wide
// enough. It never polls: the monitor layer does, from the group description the app keeps in step
// through the hooks.
class MonitorNet : public NetBus {
public:
    struct GroupHooks {
        std::function<void(InventerMonitorGroup*)> onAdded;
        std::function<void(InventerMonitorGroup*)> onRemoved;
        std::function<void(InventerMonitorGroup*, int valueRow, bool polled)> onPollChanged;
        // highlight: a left press, which also recolours the groups and the station's bus icons.
        std::function<void(int32_t station, bool highlight)> onSelect;
    };

    // The presence table is the bus view's; no icon of this view registers in it.
    MonitorNet(StationPresence& presence, const StationList& stations, const LanguageTable& texts);

    QString GetClass() const override { return QStringLiteral("MonitorNetUI"); }
    ui::Control* CreateControl(const QString& className) override;

    void SetGroupHooks(GroupHooks value) { groupHooks = std::move(value); }

    // Builds a group for the station from "InventerMonitor.xml" and adds it (kind 1, an inverter
    // group, is the only kind). 1 built, 2 the device has no state-word entries or no settings, 3
    // its state-word entries do not share one register; with 2 and 3 the partly built group stays.
    // Callers hold the monitor lock.
    int BuildMonitorGroup(int kind, int32_t stationAddress);

    std::vector<InventerMonitorGroup*> Groups() const;
    InventerMonitorGroup* FindGroup(int32_t stationAddress) const;
    InventerMonitorGroup* FindGroupById(int groupId) const;
    // Removals: callers hold the monitor lock.
    bool RemoveGroup(InventerMonitorGroup* group);
    bool RemoveGroupOf(int32_t stationAddress);
    void RemoveAllGroups();

    // What the monitor layer decided for one row of a registered group; a group or row that has gone
    // meanwhile is skipped.
    void ShowStateBit(int groupId, int stateRow, bool ticked);
    void ShowValue(int groupId, int valueRow, uint16_t value);
    // Gives the groups of the station the focused background and every other group the plain one.
    void HighlightGroups(int32_t stationAddress);

protected:
    bool TakesRowWidth(const ui::Control* child) const override;
    // The bus view's rows, then every row of groups centred under its row wire.
    void LayoutChildren() override;
    QString CardSkin() const override { return QStringLiteral("NetCardEx.xml"); }

private:
    void CentreRows();

    const StationList& stations;
    const LanguageTable& texts;
    GroupHooks groupHooks;
};
