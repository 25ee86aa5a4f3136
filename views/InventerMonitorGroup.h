#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Button.h"
#include "ui/HorizontalLayout.h"

class DeviceData;
class LanguageTable;
class MonitorList;
class MonitorListElement;

// How a monitored value is shown: a format code of devicedata/ValueFormat and the unit after it. An
// empty format code shows the value in plain decimal.
struct ValueDisplay {
    std::string formatCode;
    std::string unit;
};

// One monitored inverter station on the monitor page. Its children come from "InventerMonitor.xml"
// and are found by position and user data:
//   0 "MonitorListGroup"      child 0 the state-word list, child 1 the value list (MonitorList)
//   1 "CommunicationSetting"  the setting rows (a MonitorList)
//   2 "RunControlGroup"       first "StationAddress" (children 0 to 2: hundreds, tens and units digit of
//                             the address), then one button per run command
class InventerMonitorGroup : public ui::HorizontalLayout {
public:
    static constexpr int kListGroupChild = 0;
    static constexpr int kSettingChild = 1;
    static constexpr int kRunControlChild = 2;
    // Fits beside the page's scroll bar in a 1000-pixel-wide window.
    static constexpr int kWidth = 920;
    static constexpr int kHeight = 500;
    static constexpr quint32 kFocusedColor = 0xFFCFFFA0;
    static constexpr quint32 kUnfocusedColor = 0xFFFFFFFF;

    // What BuildRows reports.
    enum Result { kBuilt = 1, kIncomplete = 2, kStateRegistersDiffer = 3 };

    QString GetClass() const override { return QStringLiteral("InventerMonitorGroupUI"); }

    // The id of the group in the monitor layer's group description; 0 until it is registered there.
    int GetGroupId() const { return groupId; }
    void SetGroupId(int value) { groupId = value; }
    int32_t GetStationAddress() const { return stationAddress; }
    // Stores the address and shows it in the three digits.
    void SetStationAddress(int32_t address);

    // Fills the lists, setting rows, run buttons from the station's device data. Stops with
    // kIncomplete when the device has no state-word entries or no settings, with
    // kStateRegistersDiffer when its state-word entries do not share one register; what was built
    // until then stays.
    Result BuildRows(const DeviceData& device, const LanguageTable& texts);
    // The display of the value at registerAddress: its own entry when that starts with a format code
    // ("0.01 Hz": two decimals, unit Hz), else the format and unit of the function code at the same
    // register, else plain decimal.
    static ValueDisplay DisplayOf(const DeviceData& device, int32_t registerAddress, std::string_view own);

    MonitorList* StateWordList() const;
    MonitorList* ValueList() const;
    MonitorList* SettingList() const;
    ui::Container* RunControl() const;
    // The run command buttons in the order of the device's run commands, and the place of one of them
    // (-1 for any other control).
    std::vector<ui::Button*> RunButtons() const;
    int RunCommandIndex(const ui::Control* button) const;
    ui::Container* AddressDigits() const;
    std::vector<MonitorListElement*> Rows(const MonitorList* list) const;

    // What a press on the group does: a left press selects its station and highlights it, a right
    // press only selects the station.
    struct Hooks {
        std::function<void(InventerMonitorGroup*, bool highlight)> onSelect;
        std::function<void(InventerMonitorGroup*, int valueRow, bool polled)> onPollChanged;
    };
    void SetHooks(Hooks value) { hooks = std::move(value); }
    // A group can be selected by a press only while this is on.
    void EnableMouse(bool value) { mouseEnabled = value; }

    // The accessible description of a row: "MonitorNet/<station>/<register in hex>/<row name>".
    static QString RowName(int32_t station, uint32_t registerAddress, const QString& rowName);
    static QString RunButtonName(int32_t station, const QString& commandName);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    ui::Control* ChildWithUserData(int index, const QString& userData) const;
    MonitorList* ListAt(int index) const;
    void AddStateRow(MonitorList& list, uint32_t registerAddress, int32_t mask, int32_t testKind,
                     const QString& text);
    // display: the format code and unit the value is shown with (none: plain decimal).
    void AddValueRow(MonitorList& list, uint32_t registerAddress, const QString& name, int valueRow,
                     const ValueDisplay& display);
    void AddSettingRow(MonitorList& list, const struct SelfDefRecord& record, const LanguageTable& texts);

    int groupId = 0;
    int32_t stationAddress = 0;
    bool mouseEnabled = true;
    Hooks hooks;
};
