#include "app/BusMenus.h"

#include "app/MainFrameWnd.h"
#include "views/StationIcon.h"

void DeviceMenu::Receive(int value) {
    if (value == kRemoveDevice && icon != nullptr) {
        mainWindow->PostMessage(MainFrameWnd::kMsgRemoveDevice, 0, reinterpret_cast<qintptr>(icon.data()));
    }
    MenuWnd::Receive(value);
}

void NetBusAreaMenu::Receive(int value) {
    if (value == kRemoveAllDevices) mainWindow->PostMessage(MainFrameWnd::kMsgRemoveAllDevices);
    MenuWnd::Receive(value);
}
