// How fast the bus view brings a full RS-485 segment online: the real main window opens a project of 247
// inverters, connects over the serial link to a simulated bus serving all 247 on a pseudo-terminal, and
// the time from Connect until every icon shows online is printed next to the floor (247 exchanges at the
// wire's pace: request 8 bytes, answer 7 bytes, two 3.5-character silences and the drive's turnaround
// each). Then one station falls silent and the time until its icon shows offline is printed. Both at
// 115200 and 19200 baud. The window is shown on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise; message boxes are answered as they appear.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "app/ApplicationContext.h"
#include "app/MainFrameWnd.h"
#include "app/ProjectCommands.h"
#include "comm/RZM_485NetCard.h"
#include "devicedata/DataBaseFolder.h"
#include "devicedata/LanguageResources.h"
#include "platform/PseudoTerminal.h"
#include "platform/SerialLine.h"
#include "platform/SerialPortMap.h"
#include "sim/RegisterMapFactory.h"
#include "sim/SerialServer.h"
#include "sim/SimulatedDrive.h"
#include "ui/Control.h"
#include "ui/PaintManager.h"
#include "ui/WindowBase.h"
#include "ui/WindowMessages.h"
#include "views/NetBus.h"
#include "views/StationIcon.h"

namespace {

constexpr int kStations = 247;
constexpr int kPort = 9;
constexpr int kTurnaroundMs = 2;
// The middle of the address range, (1 + 247) / 2, so 123 stations lie on either side of it.
constexpr int kSilencedStation = 124;
// Applies to each wait separately, so one baud rate can take up to twice this long.
constexpr int kLimitMs = 120000;

// Every station of 1 to 247 a drive of the demo database, answering on its own thread.
class ServedBus {
public:
    ServedBus(const std::string& database, int baud)
        : drive(AllStations(), [database] {
              std::string error;
              return MakeRegisterMap(database, error);
          }),
          server(pty.MasterFd(), drive, LineOptions(baud)),
          serving([this] { server.Serve(); }) {
        // Ties the port number to this bus's pseudo-terminal, so that settings naming port 9 lead
        // to the simulated drives. Each new bus maps the number again to its own path.
        SerialPortMap::Instance().SetPortPath(kPort, pty.SlavePath());
    }
    // Stop lets Serve return, and the join must finish before the members go: the thread uses
    // server, and destroying a std::thread that is still joinable terminates the process.
    ~ServedBus() {
        server.Stop();
        serving.join();
    }
    void Silence(int station) {
        // Starts from the faults already set, so silencing one station keeps earlier ones in
        // force.
        SimFaults faults = drive.Faults();
        faults.silentStations.insert(station);
        drive.SetFaults(faults);
    }

private:
    static std::set<int> AllStations() {
        std::set<int> stations;
        for (int address = 1; address <= kStations; ++address) stations.insert(address);
        return stations;
    }
    static SerialServer::Options LineOptions(int baud) {
        SerialServer::Options options;
        options.line.baudRate = baud;
        options.turnaroundMs = kTurnaroundMs;
        return options;
    }

    // Declaration order is construction order: the server needs the terminal's descriptor and the
    // drive, and the thread calls Serve as soon as it is constructed. It must therefore stay last.
    PseudoTerminal pty;
    SimulatedDrive drive;
    SerialServer server;
    std::thread serving;
};

std::filesystem::path WriteProject() {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Project LanguageType=\"English\">\r\n";
    text += "<NetBus LanType=\"1\">\r\n";
    for (int address = 1; address <= kStations; ++address) {
        text += "<Inverter Type=\"DD300 Inverter\" MacAddress=\"" + std::to_string(address) +
                "\" DeviceImage=\"Inverter.png\" DataBase=\"DemoInverter.db\" />\r\n";
    }
    text += "</NetBus>\r\n<MonitorArea>\r\n</MonitorArea>\r\n</Project>\r\n";
    // The process id keeps benchmarks running at the same time from overwriting each other's
    // project.
    const auto path = std::filesystem::temp_directory_path() /
                      ("drivedesk-bus-sweep-bench-" + std::to_string(getpid()) + ".RZMProj");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller opens it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void AnswerMessageBoxes(QTimer& poll) {
    // The timer fires only while events are processed, which includes a nested loop run by a box.
    // Hidden boxes are skipped, so one already dismissed is not clicked again.
    QObject::connect(&poll, &QTimer::timeout, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = dynamic_cast<ui::WindowBase*>(widget);
            if (box == nullptr || box->objectName() != QLatin1String("MessageBox") || !box->isVisible())
                continue;
            if (ui::Control* ok = box->GetPaintManager().FindControl(QStringLiteral("MessageBoxOKBtn")))
                ok->Notify(QStringLiteral("click"));
        }
    });
    poll.start(20);
}

// Milliseconds until the condition holds, or -1 when it did not within the limit.
double MsUntil(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // Tested only after the condition has failed, so a condition that holds at last wins over
        // an expired limit. Events are handled between tests because icons can only change on
        // screen while this thread runs them.
        if (timer.elapsed() > kLimitMs) return -1;
        QApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

int OnlineIcons(NetBus& bus) {
    int online = 0;
    for (int i = NetBus::kFirstStation; i < bus.GetCount(); ++i) {
        if (StationIcon* icon = bus.IconAt(i); icon != nullptr && icon->IsOnline()) ++online;
    }
    return online;
}

// Returns the first icon with that address, or null when the bus view has none.
StationIcon* IconOf(NetBus& bus, int station) {
    for (int i = NetBus::kFirstStation; i < bus.GetCount(); ++i) {
        if (StationIcon* icon = bus.IconAt(i); icon != nullptr && icon->GetStationAddress() == station) return icon;
    }
    return nullptr;
}

double FloorMs(int baud) {
    SerialLineSettings line;
    line.baudRate = baud;
    // With 10 bits per character at 115200 baud a character takes about 0.087 ms. The 15 message
    // characters and 7 of silence then take 1.91 ms, the turnaround makes it 3.91 ms, and 247
    // exchanges come to about 966 ms.
    const double characterMs = 1000.0 * BitsPerCharacter(line) / baud;
    return kStations * ((8 + 7) * characterMs + 2 * 3.5 * characterMs + kTurnaroundMs);
}

void Measure(MainFrameWnd& window, ApplicationContext& context, int baud) {
    ServedBus bus((DataBaseFolder() / "DemoInverter.db").string(), baud);
    // Works on a copy of the current records, so only port and baud rate change; timeout and
    // resend count keep their values and are printed with the result.
    CommunicationSettings settings = context.linkSettings.Records();
    settings.serial.port = kPort;
    settings.serial.baudRate = baud;
    context.linkSettings.Confirm(settings, CommContext::kSerialLink);
    NetBus& view = *window.GetNetBus();

    ui::Control* connect = window.GetPaintManager().FindControl(QStringLiteral("ConnectDevice"));
    QElapsedTimer clock;
    clock.start();
    connect->Notify(QStringLiteral("click"));
    // No events are processed between the click and this test, so the link has to be open by the
    // time Notify returns. Leaving early still stops the simulated bus through its destructor.
    if (!context.serialCard->IsOpen()) {
        std::printf("%6d baud: the serial link did not open\n", baud);
        return;
    }
    // A timeout gives -1, which is printed as it is and makes the ratio negative; the silence test
    // still follows.
    const double allOnlineMs = MsUntil([&] { return OnlineIcons(view) == kStations; });
    bus.Silence(kSilencedStation);
    StationIcon* silenced = IconOf(view, kSilencedStation);
    // A missing icon never satisfies the condition, so it shows up as -1 after the full limit
    // rather than as a crash.
    const double offlineMs = MsUntil([&] { return silenced != nullptr && !silenced->IsOnline(); });
    // Expects exactly 246 icons online. If the silenced station never went offline the count can
    // still be 247, and that too is reported as "NOT all online".
    const bool othersOnline = OnlineIcons(view) == kStations - 1;
    std::printf(
        "%6d baud: all %d stations online %.0f ms after Connect, floor %.0f ms (ratio %.2f); a station that "
        "fell silent offline after %.0f ms (timeout %d ms, %d resend), the other %d %s\n",
        baud, kStations, allOnlineMs, FloorMs(baud), allOnlineMs / FloorMs(baud), offlineMs,
        settings.serial.timeoutMs, settings.serial.resendCount, kStations - 1,
        othersOnline ? "still online" : "NOT all online");
    std::fflush(stdout);
    // Disconnects while the simulated bus is still being served; it goes away only when this
    // function returns.
    window.GetPaintManager().FindControl(QStringLiteral("DisConnectDevice"))->Notify(QStringLiteral("click"));
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, whose constructor chooses the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::PaintManager::SetResourcePath(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/EN"));
    ApplicationContext& context = ApplicationContext::Instance();
    context.languageTexts = LoadLanguageTable();
    context.languageTexts.SetLanguage(LanguageTable::kEnglish);
    context.language = LanguageTable::kEnglish;
    auto* window = new MainFrameWnd(context);
    window->SetQuitHandler([](int) {});
    window->Create(nullptr, QString(), ui::WindowStyle::kOverlappedWindow, 0, 0, 0, 1000, 600);
    context.mainWindow = window;
    window->ShowWindow(true);
    QApplication::processEvents();
    QTimer poll;
    // Started before the project is opened, so that a message box raised from here on can be
    // answered without a user.
    AnswerMessageBoxes(poll);

    const std::filesystem::path project = WriteProject();
    if (!window->Projects().Open(project)) {
        std::printf("the project of %d stations did not open\n", kStations);
        return 1;
    }
    std::filesystem::remove(project);
    std::printf("Bringing %d stations online on the bus page (goal: within 5 s at 115200 baud)\n", kStations);
    // Both rates use the same window and project; only the simulated bus and the link settings are
    // renewed.
    for (const int baud : {115200, 19200}) Measure(*window, context, baud);

    // Cleared first so that the context never holds a pointer to the deleted window.
    context.mainWindow = nullptr;
    delete window;
    context.StopWorkers();
    return 0;
}
