#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "comm/StationHealth.h"
#include "comm/TrafficFrame.h"
#include "views/TrafficHistory.h"

class ApplicationContext;
class HealthTable;
class QTimer;
class TrafficList;
class TrafficTap;
class WindowServices;

namespace ui {
class Control;
}

// The traffic page and the link health marks of the bus view. Recording is on from Start until the
// commands go (the whole time the window runs), so the health marks count every exchange whatever
// page is shown. Every timer tick takes what the tap recorded since the last one: the frames go into
// the history the list shows (while paused, into a waiting ring of the same size, shown on resume),
// every frame into the station health, and the health table and marks follow.
class TrafficPageCommands {
public:
    static constexpr int kTakeIntervalMs = 200;

    TrafficPageCommands(ApplicationContext& context, WindowServices& window);
    ~TrafficPageCommands();

    // Starts listening to the tap and the take timer; call once the page's views exist.
    void Start();
    // One take from the tap (what the timer does).
    void Tick();

    // True when the notification was one of the page's commands or filters (handled here).
    bool OnClick(ui::Control* sender);
    bool OnSelectChanged(ui::Control* sender);
    bool OnItemSelect(ui::Control* sender);

    const TrafficHistory& History() const { return history; }
    const StationHealth& Health() const { return health; }
    std::size_t WaitingCount() const { return waiting.size(); }
    uint64_t DroppedCount() const { return dropped; }

    // Replaces the save dialog of the export (tests answer it); an empty path is a cancelled dialog.
    void SetFileChooser(std::function<QString(const QString& filter)> chooser) { chooseFile = std::move(chooser); }

private:
    TrafficList* List() const;
    HealthTable* Table() const;
    void Clear();
    void ResetHealth();
    void SetPaused(bool paused);
    void ApplyFilter();
    void ExportCsv();
    // The station filter offers "all" (the skin's first entry) and every station of the project.
    void UpdateStationChoices();
    void ShowHealth();
    void ShowStatus();

    ApplicationContext& context;
    WindowServices& window;
    TrafficTap& tap;
    TrafficHistory history;
    std::deque<TrafficFrame> waiting;
    StationHealth health;
    std::vector<TrafficFrame> taken;
    std::vector<int32_t> stationChoices;
    uint64_t dropped = 0;
    bool paused = false;
    std::unique_ptr<QTimer> timer;
    std::function<QString(const QString& filter)> chooseFile;
};
