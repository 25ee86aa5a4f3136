#pragma once

#include <QPointer>

#include "app/StationHooks.h"
#include "ui/MenuWnd.h"

class ApplicationContext;
class StationIcon;

// The menu of a station icon: load the selected station into the parameter area, add it to or remove
// it from the monitor page (the selected station, which an inverter icon makes its own when it opens
// the menu), and remove the icon's station.
class DeviceMenu : public ui::MenuWnd {
public:
    static constexpr int kLoadStationParameters = 3;
    static constexpr int kAddToMonitor = 4;
    static constexpr int kRemoveFromMonitor = 5;
    static constexpr int kRemoveDevice = 6;

    DeviceMenu(ApplicationContext& context, StationHooks hooks, StationIcon* icon)
        : context(context), hooks(std::move(hooks)), icon(icon) {}
    void Receive(int value) override;

private:
    ApplicationContext& context;
    StationHooks hooks;
    QPointer<StationIcon> icon;
};

// The menu of the bus view's free area: monitor every station, clear the monitor page, remove every
// station, scan the bus for stations.
class NetBusAreaMenu : public ui::MenuWnd {
public:
    static constexpr int kMonitorAll = 3;
    static constexpr int kRemoveAllMonitor = 4;
    static constexpr int kRemoveAllDevices = 5;
    static constexpr int kScanBus = 6;

    explicit NetBusAreaMenu(StationHooks hooks) : hooks(std::move(hooks)) {}
    void Receive(int value) override;

private:
    StationHooks hooks;
};

// The menu of the monitor page's free area: clear the monitor page.
class MonitorAreaMenu : public ui::MenuWnd {
public:
    static constexpr int kRemoveAllMonitor = 3;

    explicit MonitorAreaMenu(StationHooks hooks) : hooks(std::move(hooks)) {}
    void Receive(int value) override;

private:
    StationHooks hooks;
};
