#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/BusPollLink.h"
#include "app/CommandGuards.h"
#include "app/ConnectionCommands.h"
#include "app/ProjectCommands.h"
#include "app/ReportCommands.h"
#include "app/ScanBusCommand.h"
#include "app/StationHooks.h"
#include "app/WindowServices.h"
#include "ui/DialogBuilder.h"
#include "ui/Notification.h"
#include "ui/WindowBase.h"

class ApplicationContext;
class MonitorNet;
class MonitorPageCommands;
class NetBus;
class MonitorViewSink;
class WindowMonitorSink;
class StationIcon;
class ParameterCommands;
class TrafficPageCommands;
class MatrixPageCommands;

// The application's one top-level window: builds "MainWindow.xml", starts the exchange thread with
// the three queues, draws its own title bar (drag, minimise, maximise, restore, close) and dispatches
// the notifications of its controls by type and sender name. The views named in the skin ("NetBus",
// "MonitorNet", "SampleSetting") come from CreateControl. Its command handlers see it as their window
// services and reach each other through the hooks it sets up.
class MainFrameWnd : public ui::WindowBase,
                     public ui::NotifyReceiver,
                     public ui::CreationCallback,
                     public WindowServices {
public:
    static constexpr quint32 kMsgSwitchLanguage = 1025;
    static constexpr quint32 kMsgRemoveAllDevices = 1026;
    static constexpr quint32 kMsgRemoveDevice = 1027;
    static constexpr quint32 kMsgScanBus = 1028;

    explicit MainFrameWnd(ApplicationContext& context);
    ~MainFrameWnd() override;

    QString GetWindowClassName() const override { return QStringLiteral("UIMainFrame"); }
    ui::Control* CreateControl(const QString& className) override;
    void Notify(ui::Notification& msg) override;

    // Ends the message loop with the code (the quit message).
    void PostQuit(int code = 0);
    // Replaces what PostQuit does (tests watch it instead of ending their loop).
    void SetQuitHandler(std::function<void(int)> handler) { quitHandler = std::move(handler); }

    // The window services of the handlers.
    ui::PaintManager& Controls() override { return GetPaintManager(); }
    void SetEnabledOf(const QString& name, bool enabled) override;
    QWidget* DialogOwner() override { return this; }
    CommandGuards& Guards() override { return guards; }
    ReportCommands& Reports() { return report; }
    NetBus* GetNetBus() const override { return netBus; }
    MonitorNet* GetMonitorNet() const override { return monitorNet; }
    int ShownPage() override;
    void ShowProjectTitle(const QString& title) override;

    ApplicationContext& Context() const { return context; }
    ProjectCommands& Projects() { return projects; }
    // What the station menus and the project commands do on the pages (the menus are made with them).
    const StationHooks& StationCommands() const { return stationHooks; }
    ParameterCommands& ParameterArea() { return *parameterCommands; }
    MonitorPageCommands& MonitorPage() { return *monitorCommands; }
    TrafficPageCommands& TrafficPage() { return *trafficCommands; }
    MatrixPageCommands& MatrixPage() { return *matrixCommands; }
    // Where the monitor layer reports (posting to this window); none before the window is created.
    MonitorViewSink* MonitorSink() const;
    // Brings the waveform page to the front, as its tab does.
    void ShowWavePage();
    // Brings the page with the index to the front, as its tab does.
    void ShowPage(int page);

protected:
    qintptr HandleMessage(quint32 message, quintptr wParam, qintptr lParam) override;

private:
    void OnCreate();
    // The service layers are created with the window (monitor, net, parameter), then attached to the
    // exchange thread in that order and only then started (ApplicationContext::AttachAndStartLayers).
    void CreateParameterLayer();
    void StopParameterLayer();
    // The monitor layer: reports through the window's sink, which posts to this window's thread.
    void CreateMonitorLayer();
    void StopMonitorLayer();
    void ConnectMonitorNet();
    void OnWindowInit();
    void OnClick(ui::Control* sender);
    void OnSelectChanged(ui::Control* sender);
    void OnCloseCommand();
    void OnExitCommand();
    // Ends the program once the user has had the chance to save the project's changes.
    void QuitAfterAsking();
    void OnFontSwitch();
    void OnLinkSettings();
    // True when the sender was one of the page options.
    bool SwitchPage(const QString& optionName);
    void OnSwitchLanguage();
    void ShowSystemMenu(const QPoint& screenPoint);
    void ShowSystemMenuAtButton();
    // Keyboard shortcuts for the commands whose buttons the skin has, and Alt+Space for the system menu.
    void InstallShortcuts();
    // Presses the named button as a click would, when it exists and is enabled.
    void PressCommand(const QString& name);
    void OnRemoveAllDevices();
    void OnRemoveDevice(qintptr iconPointer);
    void OpenDeviceManager(StationIcon* icon);
    // Gives the icon's station a new address everywhere it shows: its entry, its icon, its monitor group,
    // the parameter page and the selection. False, with a message, when another station has it.
    bool ReaddressStation(StationIcon* icon, int32_t to);
    void CreateNetLayer();
    void ConnectNetBus();
    StationHooks MakeStationHooks();

    ApplicationContext& context;
    CommandGuards guards;
    std::unique_ptr<ParameterCommands> parameterCommands;
    std::unique_ptr<MonitorPageCommands> monitorCommands;
    std::unique_ptr<TrafficPageCommands> trafficCommands;
    std::unique_ptr<MatrixPageCommands> matrixCommands;
    std::unique_ptr<WindowMonitorSink> monitorSink;
    StationHooks stationHooks;
    ConnectionCommands connection;
    ProjectCommands projects;
    ScanBusCommand scanBus;
    ReportCommands report;
    BusPollLink busPollLink;
    NetBus* netBus = nullptr;
    MonitorNet* monitorNet = nullptr;
    ui::Control* closeButton = nullptr;
    ui::Control* maxButton = nullptr;
    ui::Control* restoreButton = nullptr;
    ui::Control* minButton = nullptr;
    std::function<void(int)> quitHandler;
};
