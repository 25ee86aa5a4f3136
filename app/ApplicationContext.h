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
class MonitorLayerThread;
class NetLayerThread;
class ParamCopyWnd;
class ParameterLayerThread;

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

    // The selected station: the window thread sets it, the window and the workers read it.
    void SelectStation(int32_t address) { selectedStation = address; }
    int32_t SelectedStation() const { return selectedStation.load(); }
    // The first station with the selected address; none when no station has it (any more).
    StationEntry* SelectedEntry() { return stationList.Find(selectedStation.load()); }

    // Takes the service layers, each under its own type; a layer already held is stopped and replaced.
    void SetMonitorLayer(std::unique_ptr<MonitorLayerThread> layer);
    void SetNetLayer(std::unique_ptr<NetLayerThread> layer);
    void SetParameterLayer(std::unique_ptr<ParameterLayerThread> layer);
    MonitorLayerThread* MonitorLayer() const { return monitorLayer.get(); }
    NetLayerThread* NetLayer() const { return netLayer.get(); }
    ParameterLayerThread* ParameterLayer() const { return parameterLayer.get(); }
    // All the layers held hear the exchange before any of them runs: attached in the order monitor,
    // net, parameter, then started.
    void AttachAndStartLayers();
    // Detaches the layer from the exchange thread, stops and releases it.
    void StopMonitorLayer();
    void StopParameterLayer();
    // Drops what the layers' inboxes hold.
    void ResetLayerInboxes();

    // Stops the service layers, closes the links and stops the exchange thread.
    void StopWorkers();
    // The monitor layer sleeps while it has nothing timed to do; whoever gives it something (shows its
    // page, starts a sampling run) wakes it, so the work starts now and not at the end of that sleep.
    void WakeMonitorLayer();

    MainFrameWnd* mainWindow = nullptr;
    ParamCopyWnd* copyDialog = nullptr;

    // Which station icons heard from their drive; outlives the layers that mark it.
    StationPresence stationPresence;

    // The monitor page as the monitor layer sees it: its groups (changed and walked under monitorLock)
    // and whether the page is shown.
    MonitorGroups monitorGroups{monitorLock};
    std::atomic<bool> monitorPageShown{false};
    // The settings, progress and samples of the sampling run.
    SamplingContext samplingContext;

    StationList stationList;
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

private:
    void Detach(ThreadObserver* layer);

    std::atomic<int32_t> selectedStation{0};
    // Service layers, created by the main window and handed over here.
    std::unique_ptr<MonitorLayerThread> monitorLayer;
    std::unique_ptr<NetLayerThread> netLayer;
    std::unique_ptr<ParameterLayerThread> parameterLayer;
};
