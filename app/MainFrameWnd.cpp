/*
 * Builds the main window from its skin, creates the service layers that report to it, and routes
 * the user's clicks, page changes and shortcuts to the command objects that carry them out.
 * Control starts in OnCreate, which builds the skin, starts the exchange thread, and only then
 * connects the views and creates and starts the layers. After that, notifications from controls
 * arrive in Notify, while menus post messages that HandleMessage picks up once the menu's own
 * handler has returned. Layers report through sinks and queued calls whose closures point back to
 * this window, so the destructor stops the parameter and monitor layers before the members go.
 * Changes to the station list and its icons are made on the window thread under the context's
 * monitorLock.
 */
#include "app/MainFrameWnd.h"

#include "app/ReadOutcomeTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QShortcut>
#include <mutex>

#include "app/ApplicationContext.h"
#include "app/BusMenus.h"
#include "app/BusPageControls.h"
#include "app/MainWindowControls.h"
#include "app/MessageBoxes.h"
#include "protocol/DriveCodes.h"
#include "app/MonitorPageCommands.h"
#include "app/MonitorPageControls.h"
#include "app/ParameterCommands.h"
#include "app/SysMenu.h"
#include "app/MatrixPageCommands.h"
#include "app/MatrixPageControls.h"
#include "app/MatrixParameterSink.h"
#include "app/TrafficPageCommands.h"
#include "app/TrafficPageControls.h"
#include "app/WindowMonitorSink.h"
#include "app/WindowParameterSink.h"
#include "comm/RZM_485NetCard.h"
#include "comm/RZM_CanlinkCard.h"
#include "comm/UsbLink.h"
#include "devicedata/LanguageResources.h"
#include "devicedata/TextIds.h"
#include "dialogs/DeviceManagerWnd.h"
#include "dialogs/NetSettingWnd.h"
#include "dialogs/ParamCopyWnd.h"
#include "layers/MonitorLayerThread.h"
#include "layers/NetLayerThread.h"
#include "layers/ParameterLayerThread.h"
#include "ui/Button.h"
#include "ui/Container.h"
#include "ui/Control.h"
#include "ui/Option.h"
#include "ui/TabLayout.h"
#include "ui/WindowMessages.h"
#include "views/MonitorNet.h"
#include "views/NetBus.h"
#include "views/StationTable.h"
#include "views/ParameterArea.h"
#include "views/SampleSetting.h"
#include "views/StationIcon.h"
#include "views/HealthTable.h"
#include "views/FaultList.h"
#include "views/MatrixGrid.h"
#include "views/TrafficList.h"

namespace {

// Ties the option control that selects a page to the index of that page in the tab layout.
// ShowPage looks a row up by index, SwitchPage by option name.
struct PageOption {
    QLatin1String option;
    int page;
    bool fileButtonsEnabled;  // the parameters file buttons work on the parameter page only
};

// The order of the rows has no meaning, but an option missing here cannot switch pages: SwitchPage
// returns false for its name and ShowPage finds nothing for its index.
constexpr PageOption kPages[] = {
    {main_window::kBusPage, main_window::kBusPageIndex, false},
    {QLatin1String(parameter_area::kAreaLabel), main_window::kParameterPageIndex, true},
    {main_window::kMonitorPage, main_window::kMonitorPageIndex, false},
    {main_window::kWavePage, main_window::kWavePageIndex, false},
    {main_window::kTrafficPage, main_window::kTrafficPageIndex, false},
    {main_window::kMatrixPage, main_window::kMatrixPageIndex, false},
};

// The bus page shows either the icon diagram or the station table in its place.
void ShowStationTable(ui::PaintManager& manager, bool table) {
    // Both views are looked up before either is touched, so a skin that holds only one of them
    // keeps it visible instead of ending with an empty place.
    ui::Control* icons = manager.FindControl(bus_page::kNetBus);
    ui::Control* stations = manager.FindControl(bus_page::kStationTable);
    if (icons == nullptr || stations == nullptr) return;
    icons->SetVisible(!table);
    stations->SetVisible(table);
}

// OnFontSwitch compares the size of the current default font with this: below 18 it takes font 0,
// from 18 upwards font 1.
constexpr int kFontSwitchThreshold = 18;
constexpr int kNoAnswerText = TextId::ID_MSG_NO_ANSWER;
constexpr int kNotWrittenText = TextId::ID_MSG_NOT_WRITTEN;
constexpr int kRemoveStationText = TextId::ID_MSG_REMOVE_STATION;
constexpr int kAddressTakenText = TextId::ID_MSG_ADDRESS_TAKEN;
constexpr int kAddressInvalidText = TextId::ID_MSG_STATION_ADDRESS_INVALID;
constexpr int kRemoveAllStationsText = TextId::ID_MSG_REMOVE_ALL_STATIONS;
// Message boxes answer 1 for closed, 2 for OK and 3 for Cancel. Comparing with 2 makes closing the
// box count as a refusal.
constexpr int kOkAnswer = 2;

struct CommandShortcut {
    const char* key;
    QLatin1String button;
};

// Each key stands for a button by name and not for a function, so the shortcut follows the same
// path as a click and obeys the button's enabled state.
constexpr CommandShortcut kShortcuts[] = {
    {"Ctrl+N", main_window::kNewProject},
    {"Ctrl+O", main_window::kLoadProject},
    {"Ctrl+S", main_window::kSaveProject},
    {"F5", QLatin1String(parameter_area::kReadSelected)},
    {"Ctrl+Q", main_window::kExit},
};

}  // namespace

// MakeStationHooks runs in the initialiser list. Its closures hold only the window pointer and
// reach the command objects when they are called, not when they are built. Members are initialised
// in the order the class declares them, whatever the order here, so stationHooks has to stay
// declared before projects, which receives it.
MainFrameWnd::MainFrameWnd(ApplicationContext& context)
    : context(context),
      guards(context, GetPaintManager()),
      parameterCommands(std::make_unique<ParameterCommands>(context, *this)),
      monitorCommands(std::make_unique<MonitorPageCommands>(context, *this)),
      trafficCommands(std::make_unique<TrafficPageCommands>(context, *this)),
      matrixCommands(std::make_unique<MatrixPageCommands>(context, *this)),
      stationHooks(MakeStationHooks()),
      connection(context, *this),
      projects(context, *this, stationHooks),
      scanBus(context, *this, projects),
      report(context, *this),
      busPollLink(context, *this) {
    // The report asks for the name when it needs it, so a project opened or renamed later is still
    // named correctly. Asterisks are dropped and the ends trimmed: "Pump hall *" becomes "Pump
    // hall".
    report.SetProjectName([this] {
        QString title = projects.Title();
        title.remove(QLatin1Char('*'));
        return title.trimmed().toStdString();
    });
    // The exit is queued, so the handler that asked for it finishes first. It also works before
    // the message loop runs: a direct exit() would have no effect then, whereas the queued call is
    // delivered once the loop starts.
    quitHandler = [](int code) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    };
}

// Both layers hold sinks that call into this window, so they have to be gone while its members
// still exist. The context owns the layers, which is why destroying the window's members would not
// end them.
MainFrameWnd::~MainFrameWnd() {
    StopParameterLayer();
    StopMonitorLayer();
}

StationHooks MainFrameWnd::MakeStationHooks() {
    // The pages' commands live as long as the window; the hooks only reach them through it.
    StationHooks hooks;
    hooks.showParameters = [this](StationEntry& station, TreeTextStyle style) {
        parameterCommands->LoadStationParameters(station, style);
    };
    // This hook leaves the title as it is, unlike the other monitor hooks that change groups; a
    // caller outside Notify has to refresh the title itself.
    hooks.addMonitorGroup = [this](int32_t station) { return monitorCommands->AddGroup(station); };
    // The menus change the monitor groups outside this window's notifications: the title follows here.
    hooks.addMonitorStationOnce = [this](int32_t station) {
        const bool added = monitorCommands->AddStationOnce(station);
        projects.ShowTitle();
        return added;
    };
    hooks.removeMonitorStation = [this](int32_t station) {
        const bool removed = monitorCommands->RemoveStation(station);
        projects.ShowTitle();
        return removed;
    };
    hooks.monitorAll = [this] {
        monitorCommands->MonitorAll();
        projects.ShowTitle();
    };
    hooks.clearMonitor = [this] {
        monitorCommands->RemoveAllGroups();
        projects.ShowTitle();
    };
    hooks.monitorStations = [this] { return monitorCommands->GroupStations(); };
    // The icon travels as a plain number. OnRemoveDevice only compares it with the icons present
    // when the message arrives, so an icon deleted in between is never dereferenced. Posting also
    // keeps the question box and the removal out of the menu's own handler.
    hooks.removeDevice = [this](StationIcon* icon) {
        PostMessage(kMsgRemoveDevice, 0, reinterpret_cast<qintptr>(icon));
    };
    hooks.removeAllDevices = [this] { PostMessage(kMsgRemoveAllDevices); };
    hooks.scanBus = [this] { PostMessage(kMsgScanBus); };
    hooks.showPage = [this](int page) { ShowPage(page); };
    return hooks;
}

// Does nothing when a layer is already held or the exchange thread does not exist yet, so it has
// to follow StartExchange.
void MainFrameWnd::CreateMonitorLayer() {
    if (context.MonitorLayer() != nullptr || !context.exchangeThread) return;
    // The window owns the sink and the layer, owned by the context, is given a reference to it.
    // The sink therefore has to outlive the layer, and replacing it while a layer runs would leave
    // that layer with a dangling reference.
    monitorSink =
        std::make_unique<WindowMonitorSink>(GetPaintManager(), context.language, [this] { ShowWavePage(); });
    context.SetMonitorLayer(std::make_unique<MonitorLayerThread>(MonitorLayerThread::Collaborators{
        context.Parts(), context.monitorGroups, context.samplingContext, *monitorSink,
        context.monitorPageShown}));
}

void MainFrameWnd::StopMonitorLayer() {
    // The layer reports through the sink, which posts to this window: both go before the window does.
    context.StopMonitorLayer();
}

// monitorNet is set by CreateControl while the skin is built and stays null when the skin has no
// such view; the page then simply has no groups view to connect.
void MainFrameWnd::ConnectMonitorNet() {
    if (monitorNet == nullptr) return;
    monitorCommands->ConnectView(monitorNet);
    NetBus::Hooks hooks;
    hooks.onAreaMenu = [this](const QPoint& at) {
        (new MonitorAreaMenu(stationHooks))->Init(this, QStringLiteral("MonitorAreaMenu.xml"), at);
    };
    monitorNet->SetHooks(std::move(hooks));
}

// Null until CreateMonitorLayer has made the sink. The window keeps ownership.
MonitorViewSink* MainFrameWnd::MonitorSink() const {
    return monitorSink.get();
}

void MainFrameWnd::ShowWavePage() {
    ShowPage(main_window::kWavePageIndex);
}

// Marks the option as selected and then switches the page itself. If selecting the option already
// led to the switch through a notification, the second call finds the page current and changes
// nothing. An index that is not in kPages is ignored.
void MainFrameWnd::ShowPage(int page) {
    for (const PageOption& option : kPages) {
        if (option.page != page) continue;
        if (auto* tab = dynamic_cast<ui::Option*>(FindControl(option.option))) tab->Selected(true);
        SwitchPage(option.option);
    }
}

// Unlike the monitor and net layers, this one has no check for an existing layer:
// SetParameterLayer stops and replaces one already held. The hooks are matched by position, so
// their order has to follow the fields of the two Hooks structures.
void MainFrameWnd::CreateParameterLayer() {
    WindowParameterSink::Hooks hooks{
        [this]() -> uint64_t {
            // The layer is looked up at each call because it may have been stopped or replaced
            // since the sink was built. 0 stands for no layer.
            ParameterLayerThread* layer = context.ParameterLayer();
            return layer ? layer->CurrentOperation() : 0;
        },
        [this] { return context.copyDialog; },
        [this](int unanswered, int total) {
            // The first arg() fills the lowest numbered place marker and the second the next one,
            // so a text such as "%1 of %2" with 3 unanswered out of 40 reads "3 of 40".
            const QString text = QString::fromStdString(context.languageTexts.Text(kNoAnswerText));
            ShowMessageText(context, kNoAnswerText, text.arg(unanswered).arg(total));
        },
        [this](int notWritten, int total) {
            const QString text = QString::fromStdString(context.languageTexts.Text(kNotWrittenText));
            ShowMessageText(context, kNotWrittenText, text.arg(notWritten).arg(total));
        },
        [this](const ParameterRowUnread& why) {
            return read_outcome::UnreadRowText(why, context.language == LanguageTable::kChinese);
        },
        [this](const ParameterOperationEnd& end) {
            // Which box appears depends on whether any row went without an answer: if the list is
            // empty the trouble was unreliable readings, otherwise it was silence from the drive.
            // The message itself is composed from the whole outcome in both cases.
            const int code = end.unanswered.empty() ? TextId::ID_MSG_NOT_READ_RELIABLY : kNoAnswerText;
            ShowMessageText(context, code,
                            read_outcome::ReadOutcomeMessage(end, context.languageTexts,
                                                             context.language == LanguageTable::kChinese));
        }};
    // The matrix page sees the same reports as the parameter page.
    MatrixParameterSink::Hooks matrixHooks{
        [this](const ParameterRowKey& row, int32_t value) { matrixCommands->ShowValue(row, value); },
        [this](const ParameterRowKey& row) { matrixCommands->ShowRefusal(row); },
        [this](uint64_t operation, int done, int total) { matrixCommands->ShowProgress(operation, done, total); },
        [this](const ParameterOperationEnd& end) { matrixCommands->OperationEnded(end); },
        [this](const ParameterRowKey& row) { matrixCommands->ShowUnread(row); }};
    // Ownership is nested: the window sink is handed to the matrix sink, and that one to the
    // layer. Releasing the layer through the context is therefore what ends the reports to both
    // pages.
    context.SetParameterLayer(std::make_unique<ParameterLayerThread>(ParameterLayerThread::Collaborators{
        context.Parts(), context.stationList,
        std::make_unique<MatrixParameterSink>(
            std::make_unique<WindowParameterSink>(GetPaintManager(), std::move(hooks)), GetPaintManager(),
            std::move(matrixHooks))}));
}

void MainFrameWnd::StopParameterLayer() {
    // The layer posts to this window's paint manager: it must be gone before the manager is.
    context.StopParameterLayer();
}

// Quits go through the replaceable quitHandler; with an empty handler the request is dropped.
void MainFrameWnd::PostQuit(int code) {
    if (quitHandler) quitHandler(code);
}

// Called while BuildSkin reads the skin, with the class name of an element. The bus and monitor
// views are also remembered in members, because OnCreate connects them afterwards; if a skin held
// two of one class, the member would point to the last one built.
ui::Control* MainFrameWnd::CreateControl(const QString& className) {
    // The views take these places as they are built; until then the places stay empty containers.
    if (className == bus_page::kNetBusClass) {
        netBus = new NetBus(context.stationPresence);
        return netBus;
    }
    if (className == bus_page::kStationTableClass) return new StationTable;
    if (className == monitor_page::kMonitorNet) {
        monitorNet = new MonitorNet(context.stationPresence, context.stationList, context.languageTexts);
        return monitorNet;
    }
    if (className == monitor_page::kSampleSettingClass) return new SampleSetting;
    if (className == monitor_page::kFaultListClass) return new FaultList;
    if (className == traffic_page::kTrafficListClass) return new TrafficList;
    if (className == traffic_page::kHealthTableClass) return new HealthTable;
    if (className == matrix_page::kGridClass) return new MatrixGrid;
    return nullptr;
}

// A case that returns ends the message here, while one that breaks passes it on to WindowBase as
// well. The kMsg cases are posted by the station hooks and the system menu, so they run outside
// the code that asked for them.
qintptr MainFrameWnd::HandleMessage(quint32 message, quintptr wParam, qintptr lParam) {
    switch (message) {
        case ui::Msg::kCreate:
            OnCreate();
            return 0;
        case ui::Msg::kDestroy:
            PostQuit(0);
            return 0;
        case ui::Msg::kSysCommand:
            // The low four bits of a system command are not part of its number and have to be
            // masked off before comparing: 0xF063 becomes 0xF060.
            if ((wParam & 0xFFF0) == ui::SysCommand::kClose) {
                QuitAfterAsking();
                return 0;
            }
            break;
        case ui::Msg::kNcHitTest:
            return HitTestCaption(
                QPoint(ui::PointX(lParam), ui::PointY(lParam)),
                {QStringLiteral("ButtonUI"), QStringLiteral("OptionUI"), QStringLiteral("TextUI")});
        case ui::Msg::kNcRButtonDown:
            // The message still goes to the base class after the menu has been opened.
            ShowSystemMenu(QPoint(ui::PointX(lParam), ui::PointY(lParam)));
            break;
        case kMsgSwitchLanguage:
            OnSwitchLanguage();
            return 0;
        case kMsgRemoveAllDevices:
            OnRemoveAllDevices();
            // Posted messages do not pass through Notify, which otherwise refreshes the title, so
            // the removals do it here, even when the user declined.
            projects.ShowTitle();
            return 0;
        case kMsgRemoveDevice:
            OnRemoveDevice(lParam);
            projects.ShowTitle();
            return 1;
        case kMsgScanBus:
            scanBus.Open();
            return 0;
        default:
            break;
    }
    return WindowBase::HandleMessage(message, wParam, lParam);
}

// The order matters. FindControl and the shortcuts need the finished skin, the monitor layer needs
// the exchange thread, and the layers are attached and started together only after the last one
// exists.
void MainFrameWnd::OnCreate() {
    // The native caption goes because the skin supplies its own title bar and buttons; the clip
    // styles keep child and sibling windows from being painted over.
    SetStyle((GetStyle() & ~ui::WindowStyle::kCaption) | ui::WindowStyle::kClipSiblings |
             ui::WindowStyle::kClipChildren);
    BuildSkin(QStringLiteral("MainWindow.xml"), this, this);
    ui::PaintManager& manager = GetPaintManager();
    // Each of these is null when the skin lacks the button. OnClick compares senders with them by
    // pointer.
    closeButton = manager.FindControl(main_window::kClose);
    maxButton = manager.FindControl(main_window::kMaximise);
    restoreButton = manager.FindControl(main_window::kRestore);
    minButton = manager.FindControl(main_window::kMinimise);
    if (ui::Control* connect = manager.FindControl(main_window::kConnect)) {
        connect->SetText(QString::fromStdString(context.languageTexts.Text(TextId::ID_BUTTON_CONNECT)));
    }
    if (ui::Control* disconnect = manager.FindControl(main_window::kDisconnect)) {
        disconnect->SetText(QString::fromStdString(context.languageTexts.Text(TextId::ID_BUTTON_DISCONNECT)));
    }
    InstallShortcuts();
    // Queues (request 1000, reply 100, command 100) and the running exchange thread; the service
    // layers attach to it once they exist.
    context.StartExchange();
    ConnectMonitorNet();
    // Has to come after StartExchange, since without an exchange thread it returns without
    // creating anything.
    CreateMonitorLayer();
    monitorCommands->ConnectFaultList();
    CreateNetLayer();
    ConnectNetBus();
    CreateParameterLayer();
    context.AttachAndStartLayers();
    trafficCommands->Start();
    matrixCommands->Start();
    projects.ShowTitle();
}

// Does nothing when the context already holds a net layer, so that layer keeps the hook it was
// given.
void MainFrameWnd::CreateNetLayer() {
    if (context.NetLayer() != nullptr) return;
    auto layer = std::make_unique<NetLayerThread>(context.modeWord, context.stationPresence);
    // The bus view's sweep waits for its check to end; the reply is told on the window thread, where the
    // view may be gone by then.
    layer->SetReplyHook([this](const MessageRecord& reply) {
        // The two values are copied out because the reply is only a reference and the queued
        // closure runs later, when the record may be gone.
        const uint32_t station = reply.station;
        const bool failed = reply.IsFailure();
        // With the window as the receiver, Qt runs the closure on the window's thread and discards
        // it if the window is destroyed before it is delivered.
        QMetaObject::invokeMethod(
            this,
            [this, station, failed] {
                if (netBus != nullptr) netBus->ReplyTaken(station, failed);
            },
            Qt::QueuedConnection);
    });
    context.SetNetLayer(std::move(layer));
}

void MainFrameWnd::ConnectNetBus() {
    if (netBus == nullptr) return;
    // The view keeps a pointer to a member of this window, so its polling may not outlive the
    // window.
    netBus->SetLink(&busPollLink);
    NetBus::Hooks hooks;
    // Focusing an icon makes its station the selected one, which the workers read as well, and
    // highlights the matching groups on the monitor page if that view exists.
    hooks.onStationFocus = [this](StationIcon* icon) {
        this->context.SelectStation(icon->GetStationAddress());
        if (monitorNet != nullptr) monitorNet->HighlightGroups(icon->GetStationAddress());
    };
    hooks.onDeviceMenu = [this](StationIcon* icon, const QPoint& at) {
        // An inverter's menu works on its station; a servo's on whichever is selected.
        if (icon->GetClass() == bus_page::kInverterIcon) this->context.SelectStation(icon->GetStationAddress());
        (new DeviceMenu(this->context, stationHooks, icon))->Init(this, QStringLiteral("DeviceMenu.xml"), at);
    };
    hooks.onAreaMenu = [this](const QPoint& at) {
        (new NetBusAreaMenu(stationHooks))->Init(this, QStringLiteral("NetBusAreaMenu.xml"), at);
    };
    netBus->SetHooks(std::move(hooks));
    if (auto* table = dynamic_cast<StationTable*>(FindControl(bus_page::kStationTable))) table->SetBus(netBus);
}

// Asks its questions from cheapest to most disruptive: an open link refuses first, an empty
// project ends silently, and only then is the user asked. Nothing has changed before the OK.
void MainFrameWnd::OnRemoveAllDevices() {
    if (!guards.RequireNoLink()) return;
    // One click next to "Scan bus..." must not empty the project: ask, naming how many stations go.
    if (context.stationList.Empty()) return;
    const QString question = QString::fromStdString(context.languageTexts.Text(kRemoveAllStationsText))
                                 .arg(context.stationList.Count());
    if (ShowMessageText(context, kRemoveAllStationsText, question) != kOkAnswer) return;
    // Taken only after the box has been answered, so the monitor layer is not held up while the
    // user decides. Held to the end, it lets the icons, the stations and the groups disappear as
    // one change.
    std::lock_guard guard(context.monitorLock);
    // Removing a child moves the next one into its place, so the loop keeps removing at the same
    // index until only the children before the first station are left. With three stations it runs
    // three times.
    if (netBus != nullptr) {
        while (netBus->GetCount() > NetBus::kFirstStation) netBus->RemoveDeviceAt(NetBus::kFirstStation);
    }
    context.stationList.Clear();
    monitorCommands->RemoveAllGroups();
}

// The removal takes the icon, its station entry and its monitor group together, after an OK and
// with no link open.
void MainFrameWnd::OnRemoveDevice(qintptr iconPointer) {
    if (!guards.RequireNoLink(TextId::ID_MSG_CLOSE_USB_FIRST) || netBus == nullptr) return;
    // The icon may have gone since the menu posted the message: only a current child is removed.
    StationIcon* icon = nullptr;
    // The posted number is compared with the address of each current icon, and the pointer used
    // afterwards comes from the view itself.
    for (int i = NetBus::kFirstStation; i < netBus->GetCount(); ++i) {
        if (reinterpret_cast<qintptr>(netBus->IconAt(i)) == iconPointer) icon = netBus->IconAt(i);
    }
    if (icon == nullptr) return;
    // Read before the icon is removed, because the entry and the monitor group are still looked up
    // by this address afterwards.
    const int32_t address = icon->GetStationAddress();
    const QString question = QString::fromStdString(context.languageTexts.Text(kRemoveStationText)).arg(address);
    if (ShowMessageText(context, kRemoveStationText, question) != kOkAnswer) return;
    std::lock_guard guard(context.monitorLock);
    netBus->RemoveDevice(icon);
    // The entry of the removed icon's own station goes, not whichever station is selected.
    context.stationList.RemoveFirst(address);
    // The station's monitor group goes with it.
    monitorCommands->RemoveStation(address);
    // Comes last, when the removed icon is no longer among those to be renumbered.
    netBus->RenumberIcons();
}

void MainFrameWnd::OpenDeviceManager(StationIcon* icon) {
    auto* dialog = new DeviceManagerWnd(icon);
    // The dialog does not change the address itself: it asks the window, and the returned bool
    // tells whether the station now has the address it wanted.
    dialog->SetReaddressing([this](StationIcon* readdressed, int32_t to) { return ReaddressStation(readdressed, to); });
    dialog->SetAddressRefusal([this] { ShowMessageBox(context, kAddressInvalidText); });
    OpenModalChild(dialog, this, main_window::kDeviceManagerWindow);
}

// Returns true when the station has the address asked for, including when it already had it. The
// checks come before the first change, so a refusal leaves everything as it was. Moving station 3
// to a free 7 changes the entry and the icon, rebuilds the monitor group if there was one, renames
// the shown parameters, moves the selection if it was 3, and refreshes the title.
bool MainFrameWnd::ReaddressStation(StationIcon* icon, int32_t to) {
    const int32_t from = icon->GetStationAddress();
    if (to == from) return true;
    if (!StationAddress::IsStation(to) || !icon->AcceptsAddress(to)) {
        ShowMessageBox(context, kAddressInvalidText);
        return false;
    }
    // Stations are looked up by address and the first match wins, so a second entry with the same
    // address could not be reached.
    if (context.stationList.Find(to) != nullptr) {
        ShowMessageText(context, kAddressTakenText,
                        QString::fromStdString(context.languageTexts.Text(kAddressTakenText)).arg(to));
        return false;
    }
    {
        // Entry and icon change under one lock, so whoever holds monitorLock sees both with the
        // old address or both with the new one. The inner block releases it before the monitor
        // group is rebuilt.
        std::lock_guard guard(context.monitorLock);
        if (StationEntry* entry = context.stationList.Find(from)) entry->SetStation(to);
        icon->SetStationAddress(to);
    }
    // The group is built again under the new address, so its rows carry it in their names.
    if (monitorCommands->RemoveStation(from)) monitorCommands->AddGroup(to);
    parameterCommands->ReaddressShownStation(from, to);
    // The selection is stored as an address; left at the old one it would find no station any
    // more.
    if (context.SelectedStation() == from) context.SelectStation(to);
    projects.ShowTitle();
    return true;
}

// The pages' handlers return whether they took the notification, and the next one is tried only if
// not. Types not listed return early and leave the title alone.
void MainFrameWnd::Notify(ui::Notification& msg) {
    if (msg.type == QLatin1String("windowinit")) {
        OnWindowInit();
    } else if (msg.type == QLatin1String("click")) {
        OnClick(msg.sender);
    } else if (msg.type == QLatin1String("selectchanged")) {
        OnSelectChanged(msg.sender);
    } else if (msg.type == QLatin1String("itemselect")) {
        if (msg.sender != nullptr && !trafficCommands->OnItemSelect(msg.sender)) matrixCommands->OnItemSelect(msg.sender);
    } else if (msg.type == QLatin1String("killfocus")) {
        if (!parameterCommands->OnKillFocus(msg.sender)) monitorCommands->OnKillFocus(msg.sender);
    } else {
        return;
    }
    // Any command may have changed the project (its stations, monitor groups or link settings).
    projects.ShowTitle();
}

void MainFrameWnd::OnWindowInit() {
    // No link is open at start-up; Connect enables this button once a link has opened.
    SetEnabledOf(main_window::kDisconnect, false);
    // The parameters file buttons start as the page shown first has them, as after any page switch.
    auto* tabs = dynamic_cast<ui::TabLayout*>(FindControl(main_window::kPages));
    // SwitchPage returns early for the page already showing and so would never set the file
    // buttons for the first page. This loop does it once from the tab's current index.
    for (const PageOption& page : kPages) {
        if (tabs == nullptr || tabs->GetCurSel() != page.page) continue;
        SetEnabledOf(QString::fromLatin1(parameter_area::kImport), page.fileButtonsEnabled);
        SetEnabledOf(QString::fromLatin1(parameter_area::kExport), page.fileButtonsEnabled);
    }
}

// The first handler that takes the click ends the search: caption buttons by pointer, then the
// pages' commands in a fixed order, then the remaining buttons by name. A page command that claims
// a name therefore hides it from the checks further down.
void MainFrameWnd::OnClick(ui::Control* sender) {
    // The remembered caption buttons are null when the skin lacks them, so a null sender would
    // otherwise match one of them.
    if (sender == nullptr) return;
    if (sender == closeButton) {
        OnCloseCommand();
        return;
    }
    if (sender == minButton) {
        // Goes through the system command message, so the button takes the same path through
        // HandleMessage as a system command from elsewhere.
        SendMessage(ui::Msg::kSysCommand, ui::SysCommand::kMinimize);
        return;
    }
    if (sender == maxButton) {
        SendMessage(ui::Msg::kSysCommand, ui::SysCommand::kMaximize);
        return;
    }
    if (sender == restoreButton) {
        SendMessage(ui::Msg::kSysCommand, ui::SysCommand::kRestore);
        return;
    }
    if (parameterCommands->OnClick(sender)) return;
    if (monitorCommands->OnClick(sender)) return;
    if (trafficCommands->OnClick(sender)) return;
    if (matrixCommands->OnClick(sender)) return;
    if (sender->GetName() == bus_page::kReportButton) {
        report.Press();
        return;
    }
    // A control inside a station icon opens the device manager for that icon.
    if (ui::Control* parent = sender->GetParent()) {
        // The icon has to be exactly three levels above the clicked control; a control nested
        // deeper or less deep does not open the dialog.
        if (ui::Control* grandparent = parent->GetParent()) {
            if (auto* icon = dynamic_cast<StationIcon*>(grandparent->GetParent())) OpenDeviceManager(icon);
        }
    }
    const QString name = sender->GetName();
    if (name == main_window::kSystemMenu) {
        ShowSystemMenuAtButton();
    } else if (name == main_window::kQuit) {
        QuitAfterAsking();
    } else if (name == main_window::kExit) {
        OnExitCommand();
    } else if (name == main_window::kFontSwitch) {
        OnFontSwitch();
    } else if (name == main_window::kLinkSettings) {
        OnLinkSettings();
    } else if (name == main_window::kConnect) {
        connection.Connect(sender);
    } else if (name == main_window::kDisconnect) {
        connection.Disconnect(sender);
    } else if (name == main_window::kNewProject) {
        projects.New();
    } else if (name == main_window::kSaveProject) {
        projects.Save();
    } else if (name == main_window::kLoadProject) {
        projects.Load();
    }
}

// Handlers are tried in turn as in OnClick. What nobody takes is offered to SwitchPage, which
// ignores names that are not page options.
void MainFrameWnd::OnSelectChanged(ui::Control* sender) {
    if (sender == nullptr) return;
    if (parameterCommands->OnSelectChanged(sender)) return;
    if (trafficCommands->OnSelectChanged(sender)) return;
    if (matrixCommands->OnSelectChanged(sender)) return;
    if (sender->GetName() == bus_page::kStationTableToggle) {
        auto* toggle = dynamic_cast<ui::Option*>(sender);
        // A selected toggle shows the table, an unselected one the diagram. A control of that name
        // that is not an option counts as unselected.
        ShowStationTable(GetPaintManager(), toggle != nullptr && toggle->IsSelected());
        return;
    }
    SwitchPage(sender->GetName());
}

void MainFrameWnd::OnCloseCommand() {
    if (!guards.RequireNoLink()) return;
    QuitAfterAsking();
}

void MainFrameWnd::OnExitCommand() {
    if (!guards.RequireNoLink()) return;
    QuitAfterAsking();
}

// ConfirmLeave may ask about unsaved changes; when it returns false, the window stays open.
void MainFrameWnd::QuitAfterAsking() {
    if (projects.ConfirmLeave()) PostQuit(0);
}

void MainFrameWnd::OnLinkSettings() {
    // The settings dialog opens only while the current link is closed, since Connect applies the
    // settings just before opening the device.
    if (context.ActiveDevice().IsOpen()) {
        ShowMessageBox(context, context.linkType.load() == CommContext::kCanLink ? TextId::ID_MSG_CLOSE_LINK_FIRST
                                                                        : TextId::ID_MSG_CLOSE_485_FIRST);
        return;
    }
    NetSettingTargets targets{
        context, context.linkSettings, context.linkSettingsFile,
        [this](int code) { return ShowMessageBox(context, code); },
        [this](int id) { return QString::fromStdString(context.languageTexts.Text(id)); },
        // Shown once the dialog is up, over it.
        [this](const QString& text) {
            // Queued because this callback runs while the dialog is still being set up.
            QMetaObject::invokeMethod(
                this,
                [this, text] { ShowMessageText(context, NetSettingWnd::kUnreadableDefaultsText, text); },
                Qt::QueuedConnection);
        }};
    OpenModalChild(new NetSettingWnd(std::move(targets)), this, main_window::kDeviceManagerWindow);
}

void MainFrameWnd::OnFontSwitch() {
    ui::PaintManager& manager = GetPaintManager();
    // A default font of size 12 selects font 0 and one of size 20 selects font 1, so the button
    // alternates only if font 0 has at least size 18 and font 1 is smaller.
    const int next = manager.GetDefaultFontInfo().size < kFontSwitchThreshold ? 0 : 1;
    // A skin without the wanted font keeps the current one.
    if (!manager.HasFont(next)) return;
    manager.SetDefaultFont(manager.GetFontInfo(next));
    if (ui::Control* root = manager.GetRoot()) root->NeedUpdate();
}

// Returns true when the name belongs to a page, even if nothing had to change because the page was
// already showing or the tab layout is missing.
bool MainFrameWnd::SwitchPage(const QString& optionName) {
    for (const PageOption& page : kPages) {
        if (optionName != page.option) continue;
        auto* tabs = dynamic_cast<ui::TabLayout*>(FindControl(main_window::kPages));
        if (tabs == nullptr || tabs->GetCurSel() == page.page) return true;
        tabs->SelectItem(page.page);
        // Set before the wake-up, so the monitor layer already finds the new state when it looks.
        // Leaving the monitor page clears the flag in the same way.
        context.monitorPageShown = page.page == main_window::kMonitorPageIndex;
        context.WakeMonitorLayer();
        SetEnabledOf(QString::fromLatin1(parameter_area::kImport), page.fileButtonsEnabled);
        SetEnabledOf(QString::fromLatin1(parameter_area::kExport), page.fileButtonsEnabled);
        return true;
    }
    return false;
}

// The switch can be refused at three points: an open link, the user's answer, or a failed write.
// Each refusal puts context.language back to the language of the loaded texts, so that the two
// agree again while the program goes on.
void MainFrameWnd::OnSwitchLanguage() {
    // The system menu has stored the new language already; the old one is the language the texts
    // were loaded in (unset when the resource database selects none).
    const int32_t chosen = context.language;
    const int32_t previous = context.languageTexts.Language();
    int refusal = 0;
    // The three devices are checked one by one, not just the one of the current link type, and the
    // first open one decides the message.
    if (context.serialCard->IsOpen()) {
        refusal = TextId::ID_MSG_CLOSE_485_FIRST;
    } else if (context.canCard->IsOpen()) {
        refusal = TextId::ID_MSG_CLOSE_LINK_FIRST;
    } else if (context.usbLink->IsOpen()) {
        refusal = TextId::ID_MSG_CLOSE_USB_FIRST;
    }
    if (refusal != 0) {
        ShowMessageBox(context, refusal);
        context.language = previous;
        return;
    }
    // 2 is OK. The question about unsaved changes comes only after that, because || stops at the
    // first refusal.
    if (ShowMessageBox(context, TextId::ID_MSG_SWITCH_LANGUAGE) != 2 || !projects.ConfirmLeave()) {
        context.language = previous;
        return;
    }
    std::string error;
    if (!SwitchLanguage(chosen, context.resourceDatabase, &error)) {
        ShowMessageText(context, 0, QString::fromStdString(LanguageTable::kMissingText + ("\n" + error)));
        context.language = previous;
        return;
    }
    // The new texts and skin folder take effect at the next start.
    PostQuit(0);
}

void MainFrameWnd::ShowSystemMenu(const QPoint& screenPoint) {
    // With nothing to ask the menu quits at once; a question waits until the menu has closed.
    auto quit = [this] {
        // The quit closure checks for unsaved changes when it is called, not when the menu opens.
        if (!projects.HasUnsavedChanges()) {
            PostQuit(0);
            return;
        }
        QMetaObject::invokeMethod(this, [this] { QuitAfterAsking(); }, Qt::QueuedConnection);
    };
    // The language switch is posted, so its message boxes open after the menu's handler has
    // returned. The two callbacks are matched by position: language first, then quit.
    auto* menu = new SysMenu(context, {[this] { PostMessage(kMsgSwitchLanguage); }, std::move(quit)});
    menu->Init(this, QStringLiteral("SysMenu.xml"), screenPoint);
}

// Runs after the skin is built, because a key whose button the skin lacks is not installed at all.
void MainFrameWnd::InstallShortcuts() {
    for (const CommandShortcut& entry : kShortcuts) {
        const QString button = entry.button;
        if (FindControl(button) == nullptr) continue;
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(entry.key)), this);
        shortcut->setContext(Qt::WindowShortcut);
        // The closure holds the button's name and not its pointer, so the control is looked up
        // again at each key press.
        QObject::connect(shortcut, &QShortcut::activated, this, [this, button] { PressCommand(button); });
    }
    auto* systemMenu = new QShortcut(QKeySequence(QStringLiteral("Alt+Space")), this);
    systemMenu->setContext(Qt::WindowShortcut);
    QObject::connect(systemMenu, &QShortcut::activated, this, [this] { ShowSystemMenuAtButton(); });
}

// A missing or disabled button swallows the key, so a shortcut can do nothing that a click could
// not do at that moment.
void MainFrameWnd::PressCommand(const QString& name) {
    auto* button = dynamic_cast<ui::Button*>(FindControl(name));
    if (button != nullptr && button->IsEnabled()) button->Activate();
}

void MainFrameWnd::ShowSystemMenuAtButton() {
    // Below the title bar's menu button, or below the window's top-left corner without one.
    QPoint corner = mapToGlobal(QPoint(0, GetPaintManager().GetCaptionRect().bottom() + 1));
    // The skin's button, if there is one, replaces the fallback position computed above.
    if (ui::Control* button = FindControl(main_window::kSystemMenu)) {
        corner = button->mapToGlobal(QPoint(0, button->height()));
    }
    ShowSystemMenu(corner);
}

// A name the skin does not have is ignored, so callers need not check first.
void MainFrameWnd::SetEnabledOf(const QString& name, bool enabled) {
    if (ui::Control* control = FindControl(name)) control->SetEnabled(enabled);
}

// Sets the label inside the skin and the native window title, which the system shows outside the
// window, for instance in the task bar.
void MainFrameWnd::ShowProjectTitle(const QString& title) {
    if (ui::Control* label = FindControl(main_window::kTitle)) label->SetText(title);
    setWindowTitle(title);
}

// Returns -1 when the skin has no tab layout of that name.
int MainFrameWnd::ShownPage() {
    auto* pages = dynamic_cast<ui::TabLayout*>(FindControl(main_window::kPages));
    return pages != nullptr ? pages->GetCurSel() : -1;
}
