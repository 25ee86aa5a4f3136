// Time and peak memory of opening a project in the main window: every station the bus can address
// (1 to 247), then the same with a monitor group for each station, then files that repeat one
// station's monitor group or the station itself many times. The window is the real one, shown on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise; message boxes are answered as they appear.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/ApplicationContext.h"
#include "app/MainFrameWnd.h"
#include "app/MonitorPageCommands.h"
#include "app/ProjectCommands.h"
#include "devicedata/LanguageResources.h"
#include "ui/Control.h"
#include "ui/PaintManager.h"
#include "ui/WindowBase.h"
#include "ui/WindowMessages.h"
#include "views/NetBus.h"

namespace {

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM").
double StatusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    while (status >> name) {
        long kib = 0;
        if (name == std::string(field) + ":" && status >> kib) return static_cast<double>(kib) / 1024.0;
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Starts the peak resident size over from the current size, so each case reports its own peak.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string ProjectText(int stations, int groupsPerStation, int repeatedGroupsOfFirst,
                        int repeatedFirstStation = 0) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Project LanguageType=\"English\">\r\n";
    text += "<NetBus LanType=\"1\">\r\n";
    const auto station = [](int address) {
        return "<Inverter Type=\"DD300 Inverter\" MacAddress=\"" + std::to_string(address) +
               "\" DeviceImage=\"Inverter.png\" DataBase=\"DemoInverter.db\" />\r\n";
    };
    for (int address = 1; address <= stations; ++address) text += station(address);
    for (int i = 0; i < repeatedFirstStation; ++i) text += station(1);
    text += "</NetBus>\r\n<MonitorArea>\r\n";
    for (int address = 1; address <= stations; ++address) {
        for (int i = 0; i < groupsPerStation; ++i)
            text += "<InventerMonitorGroup Address=\"" + std::to_string(address) + "\" />\r\n";
    }
    for (int i = 0; i < repeatedGroupsOfFirst; ++i) text += "<InventerMonitorGroup Address=\"1\" />\r\n";
    text += "</MonitorArea>\r\n</Project>\r\n";
    return text;
}

// Clicks OK on every message box the load shows, so the bench never waits for a user.
void AnswerMessageBoxes(QTimer& poll) {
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

void Measure(MainFrameWnd& window, const char* label, const std::string& text) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("drivedesk-project-load-bench-" + std::to_string(getpid()) + ".RZMProj");
    std::ofstream(path, std::ios::binary) << text;
    window.MonitorPage().RemoveAllGroups();
    QApplication::processEvents();
    const double before = StatusMiB("VmRSS");
    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    // Processor time as well: on a busy machine the wall clock mostly measures the wait for a core.
    const std::clock_t cpuStart = std::clock();
    const bool loaded = window.Projects().Open(path);
    const double loadedMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // Until the window has laid out and painted what the project added.
    window.repaint();
    QApplication::processEvents();
    const double shownMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf(
        "%-44s %s file %.0f KiB: loaded %.0f ms, shown %.0f ms (processor time %.0f ms), peak resident "
        "%.0f MiB (%.0f MiB before), %d icons, %zu monitor groups\n",
        label, loaded ? "loaded" : "refused", static_cast<double>(text.size()) / 1024.0, loadedMs, shownMs,
        cpuMs, StatusMiB("VmHWM"), before, window.GetNetBus()->GetCount() - NetBus::kFirstStation,
        window.MonitorPage().GroupStations().size());
    std::fflush(stdout);
    std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Repeats of one station and of its monitor group in the last cases; a number on the command line
    // changes it.
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 10000;
    ui::PaintManager::SetResourcePath(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/EN"));
    ApplicationContext& context = ApplicationContext::Instance();
    // The texts of the database beside the program, in English (the skin's language).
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
    AnswerMessageBoxes(poll);

    std::printf("Opening a project (goal: 247 stations within a second and well under 100 MiB)\n");
    Measure(*window, "247 stations", ProjectText(247, 0, 0));
    Measure(*window, "247 stations, a monitor group each", ProjectText(247, 1, 0));
    Measure(*window, ("1 station, its monitor group " + std::to_string(repeats) + " times").c_str(),
            ProjectText(1, 0, repeats));
    Measure(*window, ("1 station, repeated " + std::to_string(repeats) + " times").c_str(),
            ProjectText(1, 0, 0, repeats));
    context.mainWindow = nullptr;
    delete window;
    context.StopWorkers();
    return 0;
}
