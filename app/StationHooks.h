#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "views/ParameterTree.h"

class StationEntry;
class StationIcon;

// What the station menus and the project commands do on the other pages and to the bus view. The main
// window sets them up from its page commands; a hook not set does nothing.
struct StationHooks {
    // The parameter page: show the station's function codes, the tree's nodes in the style given.
    std::function<void(StationEntry&, TreeTextStyle)> showParameters;
    // The monitor page: add a group for a station; add one only when the station has none; remove the
    // station's group; one group for every station; remove every group; the stations of the groups in
    // view order.
    std::function<int(int32_t)> addMonitorGroup;
    std::function<bool(int32_t)> addMonitorStationOnce;
    std::function<bool(int32_t)> removeMonitorStation;
    std::function<void()> monitorAll;
    std::function<void()> clearMonitor;
    std::function<std::vector<int32_t>()> monitorStations;
    // The bus view: remove one station's icon and station, or every one (each asked for by a posted
    // message, so the menu that asks has closed first).
    std::function<void(StationIcon*)> removeDevice;
    std::function<void()> removeAllDevices;
    // The bus scan: opens its dialog (asked for by a posted message as well).
    std::function<void()> scanBus;
    // Brings a page to the front (bus 0, parameters 1, monitor 2, waveform 3).
    std::function<void(int)> showPage;
};
