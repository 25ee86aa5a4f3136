#include "app/BusMenus.h"

#include "app/ApplicationContext.h"
#include "app/MainFrameWnd.h"
#include "app/ParameterCommands.h"
#include "views/StationIcon.h"

void DeviceMenu::Receive(int value) {
    if (value == kLoadStationParameters) {
        ApplicationContext& context = mainWindow->Context();
        // The selected station, looked up again: the menu may outlive a removed station.
        if (StationEntry* station = context.stationList.Find(context.selectedStation)) {
            mainWindow->ParameterArea().LoadStationParameters(*station);
        }
    }
    if (value == kRemoveDevice && icon != nullptr) {
        mainWindow->PostMessage(MainFrameWnd::kMsgRemoveDevice, 0, reinterpret_cast<qintptr>(icon.data()));
    }
    MenuWnd::Receive(value);
}

void NetBusAreaMenu::Receive(int value) {
    if (value == kRemoveAllDevices) mainWindow->PostMessage(MainFrameWnd::kMsgRemoveAllDevices);
    MenuWnd::Receive(value);
}
