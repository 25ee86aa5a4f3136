#pragma once

#include <QPointer>

#include "ui/MenuWnd.h"

class MainFrameWnd;
class StationIcon;

// The menu of a station icon. Its first item loads the selected station into the parameter area; its
// fourth asks the main window to remove the icon's station (message 1027 with the icon); the monitor
// items belong to that area.
class DeviceMenu : public ui::MenuWnd {
public:
    static constexpr int kLoadStationParameters = 3;
    static constexpr int kRemoveDevice = 6;

    DeviceMenu(MainFrameWnd* mainWindow, StationIcon* icon) : mainWindow(mainWindow), icon(icon) {}
    void Receive(int value) override;

private:
    MainFrameWnd* mainWindow;
    QPointer<StationIcon> icon;
};

// The menu of the bus view's free area. Its third item asks the main window to remove every
// station (message 1026).
class NetBusAreaMenu : public ui::MenuWnd {
public:
    static constexpr int kRemoveAllDevices = 5;

    explicit NetBusAreaMenu(MainFrameWnd* mainWindow) : mainWindow(mainWindow) {}
    void Receive(int value) override;

private:
    MainFrameWnd* mainWindow;
};
