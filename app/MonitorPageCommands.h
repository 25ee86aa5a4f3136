#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "layers/MonitorCommands.h"

class ApplicationContext;
class WindowServices;
class InventerMonitorGroup;
class FaultList;
class MonitorNet;
struct MonitorAlarm;
class MonitorListElement;
class WaveformChart;

namespace ui {
class Control;
class Edit;
}

// The main window's commands of the monitor and waveform pages: the run buttons and setting writes
// of the monitor groups, starting and cancelling a sampling run, the chart's zoom reset and exports,
// and the menu items that add and remove monitor groups. It also keeps the monitor layer's group
// description in step with the groups the view shows.
class MonitorPageCommands {
public:
    MonitorPageCommands(ApplicationContext& context, WindowServices& window);

    // Hooks the view's groups to the layer's group description; call once the view exists.
    void ConnectView(MonitorNet* view);

    // True when the click was one of these commands (handled here).
    bool OnClick(ui::Control* sender);
    // A setting box losing the focus checks its text; true when the sender was one.
    bool OnKillFocus(ui::Control* sender);

    // Builds and adds a group for the station while holding the monitor lock; the view's result
    // (1 built, 2 incomplete device, 3 state words on several registers), or 0 without a view.
    int AddGroup(int32_t station);
    // Device menu: adds a group when the view has none for the station and the station exists.
    bool AddStationOnce(int32_t station);
    // Removes the first group of the station; false when there is none.
    bool RemoveStation(int32_t station);
    // Replaces the groups with one per station of the project that has its device data.
    void MonitorAll();
    void RemoveAllGroups();
    // The stations of the groups, in view order (what a project saves).
    std::vector<int32_t> GroupStations() const;

    // The fault history's list: shows the history and follows it; call once the list and the layer exist.
    void ConnectFaultList();

    // Replaces the save dialog of the exports (tests answer it); an empty path is a cancelled dialog.
    void SetFileChooser(std::function<QString(const QString& filter)> chooser) {
        chooseFile = std::move(chooser);
    }

private:
    MonitorNet* View() const;
    // Shows the hint while the view has no group other than the one leaving.
    void ShowHintUnlessMonitored(const InventerMonitorGroup* leaving);
    bool RunControl(ui::Control* sender);
    bool SettingWrite(ui::Control* sender);
    void WriteSetting(MonitorListElement& row, int32_t station);
    // Checks a setting box, shows the tidied value or the reason in it; the raw value when it may be sent.
    static std::optional<int32_t> CheckSetting(const std::string& formatCode, ui::Edit& edit, int32_t lowerLimit,
                                               int32_t upperLimit);
    void StartSample();
    void CancelSample();
    WaveformChart* Chart() const;
    void Export(bool picture);
    FaultList* Faults() const;
    void ClearFaults();
    void ExportFaults();
    // The station's fault code as its device database describes it, in the language shown; none without
    // an alarm word.
    std::shared_ptr<const MonitorAlarm> AlarmOf(int32_t station) const;

    ApplicationContext& context;
    WindowServices& window;
    MonitorCommands commands;
    std::function<QString(const QString& filter)> chooseFile;
};
