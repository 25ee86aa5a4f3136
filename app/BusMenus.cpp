/*
 * Turns the number of a chosen menu entry into a call of one of the station hooks, then passes the
 * same number on to MenuWnd. The numbers belong to each menu class: 3 loads parameters in
 * DeviceMenu, monitors all stations in NetBusAreaMenu and clears the monitor page in
 * MonitorAreaMenu.
 */
#include "app/BusMenus.h"

#include "app/ApplicationContext.h"
#include "app/MainWindowControls.h"
#include "views/StationIcon.h"

namespace {

// Runs the hook when it was set up.
template <typename Hook, typename... Arguments>
void Call(const Hook& hook, Arguments&&... arguments) {
    // An empty hook is skipped, and whatever a hook returns is dropped.
    if (hook) hook(std::forward<Arguments>(arguments)...);
}

}  // namespace

void DeviceMenu::Receive(int value) {
    if (value == kLoadStationParameters) {
        // The selected station, looked up again: the menu may outlive a removed station.
        if (StationEntry* station = context.SelectedEntry()) {
            Call(hooks.showParameters, *station, TreeTextStyle::OneBlank);
            Call(hooks.showPage, main_window::kParameterPageIndex);
        }
    } else if (value == kAddToMonitor) {
        Call(hooks.addMonitorStationOnce, context.SelectedStation());
        Call(hooks.showPage, main_window::kMonitorPageIndex);
    } else if (value == kRemoveFromMonitor) {
        Call(hooks.removeMonitorStation, context.SelectedStation());
    } else if (value == kRemoveDevice && icon != nullptr) {
        // The icon pointer turns null when the icon is destroyed while the menu is open, so the
        // entry then does nothing.
        Call(hooks.removeDevice, icon.data());
    }
    MenuWnd::Receive(value);
}

void NetBusAreaMenu::Receive(int value) {
    if (value == kMonitorAll) {
        Call(hooks.monitorAll);
    } else if (value == kRemoveAllMonitor) {
        Call(hooks.clearMonitor);
    } else if (value == kRemoveAllDevices) {
        Call(hooks.removeAllDevices);
    } else if (value == kScanBus) {
        Call(hooks.scanBus);
    }
    MenuWnd::Receive(value);
}

void MonitorAreaMenu::Receive(int value) {
    if (value == kRemoveAllMonitor) Call(hooks.clearMonitor);
    MenuWnd::Receive(value);
}
