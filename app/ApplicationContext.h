#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "comm/ActiveLinkSettings.h"
#include "comm/CommContext.h"
#include "comm/Thread.h"
#include "devicedata/DeviceCatalogue.h"
#include "devicedata/DeviceDescription.h"
#include "devicedata/LanguageTable.h"
#include "devicedata/StationList.h"
#include "files/ParametersFile.h"
#include "layers/MonitorGroups.h"
#include "layers/SamplingContext.h"
#include "layers/StationPresence.h"

class MainFrameWnd;
class ParamCopyWnd;

// The window application's hub: the link side of CommContext (queues, exchange thread, link devices,
// mode word, link type, timeout, resend count, monitor lock) plus what the windows share: the main
// window, the stations of the project, the language texts, the selected station and the answer of the
// last message box. It owns what it creates; StopWorkers ends every thread before anything they use
// is released.
class ApplicationContext : public CommContext {
public:
    ApplicationContext();
    ~ApplicationContext() override;

    // The process's one context, created before main runs.
    static ApplicationContext& Instance();

    // Stores the address and makes the first station with it the selected entry; an address no
    // station has keeps the previous entry.
    void SelectStation(int32_t address);

    // Stops the service layers, closes the links and stops the exchange thread.
    void StopWorkers();
    // The monitor layer sleeps while it has nothing timed to do; whoever gives it something (shows its
    // page, starts a sampling run) wakes it, so the work starts now and not at the end of that sleep.
    void WakeMonitorLayer() {
        if (monitorLayer) monitorLayer->Wake(WakeEvent::kMessage);
    }

    MainFrameWnd* mainWindow = nullptr;
    ParamCopyWnd* copyDialog = nullptr;

    // Which station icons heard from their drive; outlives the layers that mark it.
    StationPresence stationPresence;

    // The monitor page as the monitor layer sees it: its groups (changed and walked under monitorLock),
    // whether the page is shown, and the selected station as the workers read it (SelectStation keeps
    // it equal to selectedStation).
    MonitorGroups monitorGroups{monitorLock};
    std::atomic<bool> monitorPageShown{false};
    std::atomic<int32_t> selectedStationForWorkers{0};
    // The settings, progress and samples of the sampling run.
    SamplingContext samplingContext;

    // Service layers, created by the main window once they exist.
    std::unique_ptr<Thread> monitorLayer;
    std::unique_ptr<Thread> netLayer;
    std::unique_ptr<Thread> parameterLayer;

    StationList stationList;
    StationEntry* selectedStationEntry = nullptr;
    int32_t selectedStation = 0;
    DeviceCatalogue deviceCatalogue;
    DeviceDescription newProjectChoice;
    // The link type last chosen in the new-project wizard (1 serial, 2 CAN, 3 USB).
    int newProjectLinkType = 1;
    std::string currentDeviceType;

    LanguageTable languageTexts;
    int32_t language = LanguageTable::kLanguageUnset;
    // Where the language texts and the language choice live.
    std::filesystem::path resourceDatabase;

    // The link settings in force (the dialog shows them, Connect opens with them, a saved project stores
    // them), and where confirmed settings are saved as the defaults.
    ActiveLinkSettings linkSettings;
    std::filesystem::path linkSettingsFile;
    // The parameter set read by the last import.
    ParameterSet importedParameters;

    // 1 closed, 2 OK, 3 Cancel: the answer of the last message box.
    int32_t messageBoxResult = 0;
};
