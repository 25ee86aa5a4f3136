/*
 * Hangs one monitor group per station under the bus frame and passes decided states and values on
 * to the right row of the right group. BuildMonitorGroup makes a group from its skin, wires its
 * events to groupHooks, adds it and fills its rows. Later calls find a group again by station or
 * by id among the children from kFirstStation on, so no second list has to be kept in step. Layout
 * is the base view's, followed by a pass that centres each row.
 */
#include "views/MonitorNet.h"

#include <algorithm>

#include "devicedata/StationEntry.h"
#include "devicedata/StationList.h"
#include "ui/DialogBuilder.h"
#include "views/MonitorList.h"
#include "views/NetCardNode.h"
#include "views/StationIcon.h"

namespace {

constexpr int kInverterGroup = 1;

}  // namespace

MonitorNet::MonitorNet(StationPresence& presence, const StationList& stations, const LanguageTable& texts)
    : NetBus(presence), stations(stations), texts(texts) {
    // Replaces the description that the NetBus constructor has just set.
    setAccessibleDescription(QStringLiteral("MonitorNet"));
}

ui::Control* MonitorNet::CreateControl(const QString& className) {
    if (className == QLatin1String("InventerMonitorGroup")) return new InventerMonitorGroup;
    if (className == QLatin1String("MonitorList")) return new MonitorList;
    if (className == QLatin1String("MonitorListElement")) return new MonitorListElement;
    if (className == QLatin1String("Servo")) return new RZM_Servo;
    if (className == QLatin1String("NetCard") || className == QLatin1String("485NetCard"))
        return new NetCardNode;
    return nullptr;
}

int MonitorNet::BuildMonitorGroup(int kind, int32_t stationAddress) {
    // Another kind adds no group and calls no hook, yet returns kBuilt, as does a skin that yields
    // no group. A caller that needs the group has to look it up with FindGroup.
    if (kind != kInverterGroup) return InventerMonitorGroup::kBuilt;
    ui::DialogBuilder builder;
    ui::Control* built = builder.Create(QStringLiteral("InventerMonitor.xml"), {}, this, GetManager());
    auto* group = dynamic_cast<InventerMonitorGroup*>(built);
    if (group == nullptr) {
        // The skin may have produced a control of another class, which has not been added to the
        // view; deleting null is harmless.
        delete built;
        return InventerMonitorGroup::kBuilt;
    }
    group->SetFixedWidth(InventerMonitorGroup::kWidth);
    group->SetFixedHeight(InventerMonitorGroup::kHeight);
    group->SetPadding(QMargins());
    group->SetStationAddress(stationAddress);
    // The station's groups are recoloured before the owner hears of the selection. groupHooks is
    // read at the time of the event, so hooks set after the group was built still apply.
    group->SetHooks({[this](InventerMonitorGroup* selected, bool highlight) {
                         if (highlight) HighlightGroups(selected->GetStationAddress());
                         if (groupHooks.onSelect) groupHooks.onSelect(selected->GetStationAddress(), highlight);
                     },
                     [this](InventerMonitorGroup* changed, uint32_t registerAddress, bool polled) {
                         if (groupHooks.onPollChanged)
                             groupHooks.onPollChanged(changed, registerAddress, polled);
                     }});
    Add(group);
    const StationEntry* entry = stations.Find(stationAddress);
    InventerMonitorGroup::Result result = InventerMonitorGroup::kBuilt;
    if (entry != nullptr) result = group->BuildRows(entry->Data(), texts);
    // Called after BuildRows so that the hook can read the rows, and also when BuildRows reported
    // a problem, since the group stays in the view.
    if (groupHooks.onAdded) groupHooks.onAdded(group);
    return result;
}

std::vector<InventerMonitorGroup*> MonitorNet::Groups() const {
    std::vector<InventerMonitorGroup*> groups;
    for (int i = kFirstStation; i < GetCount(); ++i) {
        if (auto* group = dynamic_cast<InventerMonitorGroup*>(GetItemAt(i))) groups.push_back(group);
    }
    return groups;
}

InventerMonitorGroup* MonitorNet::FindGroup(int32_t stationAddress) const {
    for (InventerMonitorGroup* group : Groups()) {
        if (group->GetStationAddress() == stationAddress) return group;
    }
    return nullptr;
}

InventerMonitorGroup* MonitorNet::FindGroupById(int groupId) const {
    for (InventerMonitorGroup* group : Groups()) {
        // An id of 0 finds nothing, even if a group still has 0 as its id.
        if (groupId != 0 && group->GetGroupId() == groupId) return group;
    }
    return nullptr;
}

void MonitorNet::ShowStateBit(int groupId, int stateRow, bool ticked) {
    InventerMonitorGroup* group = FindGroupById(groupId);
    // A negative row has to be turned away before the cast below, where -1 would become a huge
    // index.
    if (group == nullptr || stateRow < 0) return;
    const auto rows = group->Rows(group->StateWordList());
    if (static_cast<size_t>(stateRow) < rows.size())
        rows[static_cast<size_t>(stateRow)]->SetIndicator(ticked);
}

void MonitorNet::ShowValue(int groupId, int valueRow, uint16_t value) {
    InventerMonitorGroup* group = FindGroupById(groupId);
    if (group == nullptr || valueRow < 0) return;
    const auto rows = group->Rows(group->ValueList());
    if (static_cast<size_t>(valueRow) < rows.size()) rows[static_cast<size_t>(valueRow)]->ShowValue(value);
}

bool MonitorNet::RemoveGroup(InventerMonitorGroup* group) {
    const int index = GetItemIndex(group);
    // The PC and the card sit before the stations and must not be removed this way.
    if (index < kFirstStation) return false;
    // The hook runs before RemoveAt so that it still finds the group in the view and can read its
    // station and id.
    if (groupHooks.onRemoved) groupHooks.onRemoved(group);
    return RemoveAt(index);
}

bool MonitorNet::RemoveGroupOf(int32_t stationAddress) {
    InventerMonitorGroup* group = FindGroup(stationAddress);
    return group != nullptr && RemoveGroup(group);
}

void MonitorNet::RemoveAllGroups() {
    // Removing at one fixed index works because the later children move down a place each time.
    while (GetCount() > kFirstStation) {
        auto* group = dynamic_cast<InventerMonitorGroup*>(GetItemAt(kFirstStation));
        if (group != nullptr && groupHooks.onRemoved) groupHooks.onRemoved(group);
        RemoveAt(kFirstStation);
    }
}

void MonitorNet::HighlightGroups(int32_t stationAddress) {
    for (InventerMonitorGroup* group : Groups()) {
        group->SetBkColor(group->GetStationAddress() == stationAddress
                              ? InventerMonitorGroup::kFocusedColor
                              : InventerMonitorGroup::kUnfocusedColor);
    }
}

bool MonitorNet::TakesRowWidth(const ui::Control* child) const {
    // Groups have a class name the base view does not count as an icon. Without this override its
    // layout would not measure them, so they would not wrap into rows.
    const QString cls = child->GetClass();
    return cls == QLatin1String("InventerMonitorGroupUI") || cls == QLatin1String("RZM_SERVO");
}

void MonitorNet::LayoutChildren() {
    // The base layout must run first: it makes the row wires and sets the top edges by which
    // CentreRows tells the rows apart. When the view is too narrow for the top row it leaves no
    // row wires, and CentreRows then moves nothing.
    NetBus::LayoutChildren();
    CentreRows();
}

void MonitorNet::CentreRows() {
    const std::vector<NetWire>& wires = Wires();
    const int innerLeft = rect().marginsRemoved(GetInset()).left();
    // The bus view placed each row's children side by side from the left, all on one top edge, in
    // the order of its row wires.
    std::size_t wire = kFixedWires;
    int index = kFirstStation;
    while (index < GetCount() && wire < wires.size()) {
        std::vector<ui::Control*> row;
        int top = 0;
        for (; index < GetCount(); ++index) {
            ui::Control* child = GetItemAt(index);
            if (!TakesRowWidth(child)) continue;
            // The bus view added the top padding to the row's edge, so taking it off gives one
            // shared value even for children with different paddings. The first child with another
            // value ends the row, and index stays on it for the next round.
            const int childTop = child->GetPos().top() - child->GetPadding().top();
            if (!row.empty() && childTop != top) break;
            top = childTop;
            row.push_back(child);
        }
        if (row.empty()) break;
        int width = 0;
        for (ui::Control* child : row) width += child->GetFixedWidth() + child->GetPadding().left() + child->GetPadding().right();
        // Centred under the wire; a row wider than its wire keeps its left edge, so it is not cut off.
        int x = innerLeft + std::max(0, (wires[wire].GetPos().width() - width) / 2);
        // With a wire 1000 wide and two groups of 300 without padding, x starts 200 from the inner
        // left edge and the second group lands at 500.
        for (ui::Control* child : row) {
            const QRect at = child->GetPos();
            const QMargins pad = child->GetPadding();
            child->SetPos(QRect(x + pad.left(), at.top(), at.width(), at.height()));
            x += child->GetFixedWidth() + pad.left() + pad.right();
        }
        ++wire;
    }
}
