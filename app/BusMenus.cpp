#include "app/BusMenus.h"

#include "app/ApplicationContext.h"
#include "app/MainFrameWnd.h"
#include "app/MonitorPageCommands.h"
#include "app/ParameterCommands.h"
#include "views/StationIcon.h"

void DeviceMenu::Receive(int value) {
    ApplicationContext& context = mainWindow->Context();
    if (value == kLoadStationParameters) {
        // The selected station, looked up again: the menu may outlive a removed station.
        if (StationEntry* station = context.stationList.Find(context.selectedStation)) {
            mainWindow->ParameterArea().LoadStationParameters(*station);
        }
    } else if (value == kAddToMonitor) {
        mainWindow->MonitorPage().AddStationOnce(context.selectedStation);
    } else if (value == kRemoveFromMonitor) {
        mainWindow->MonitorPage().RemoveStation(context.selectedStation);
    } else if (value == kRemoveDevice && icon != nullptr) {
        mainWindow->PostMessage(MainFrameWnd::kMsgRemoveDevice, 0, reinterpret_cast<qintptr>(icon.data()));
    }
    MenuWnd::Receive(value);
}

void NetBusAreaMenu::Receive(int value) {
    if (value == kMonitorAll) {
        mainWindow->MonitorPage().MonitorAll();
    } else if (value == kRemoveAllMonitor) {
        mainWindow->MonitorPage().RemoveAllGroups();
    } else if (value == kRemoveAllDevices) {
        mainWindow->PostMessage(MainFrameWnd::kMsgRemoveAllDevices);
    }
    MenuWnd::Receive(value);
}

void MonitorAreaMenu::Receive(int value) {
    if (value == kRemoveAllMonitor) mainWindow->MonitorPage().RemoveAllGroups();
    MenuWnd::Receive(value);
}
