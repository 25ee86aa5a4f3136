#include <gtest/gtest.h>
#include <termios.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "AppTestSupport.h"
#include "SlcanLine.h"
#include "app/Application.h"
#include "app/ProjectCommands.h"
#include "comm/RZM_485NetCard.h"
#include "comm/RZM_CanlinkCard.h"
#include "dialogs/NetSettingWnd.h"
#include "platform/CanDriver.h"
#include "platform/CanSlcanCodec.h"
#include "platform/PseudoTerminal.h"
#include "platform/SerialPortMap.h"
#include "ui/ComboBox.h"
#include "ui/Option.h"

namespace {

constexpr int kPort = 6;

// Serial port 6 of this "machine" is a pseudo-terminal; the other side reads back the line settings a
// link opened it with.
class CapturedSerialPort {
public:
    // The terminal member already exists when this body runs, so its path can be mapped. The
    // mapping must be in place before a session connects.
    CapturedSerialPort() { SerialPortMap::Instance().SetPortPath(kPort, pty.SlavePath()); }

    // Both ends of a pseudo-terminal share one set of line settings, so the master side sees what
    // the link set on the slave. Returns -1 when the settings cannot be read and 0 for a rate
    // outside the table.
    int OpenedBaudRate() const {
        termios line{};
        if (tcgetattr(pty.MasterFd(), &line) != 0) return -1;
        // The B constants are codes rather than numbers of baud, hence the table: B19200 gives
        // 19200, which can be compared with the dialog's text.
        for (const auto& [speed, rate] :
             {std::pair{B1200, 1200}, std::pair{B2400, 2400}, std::pair{B4800, 4800}, std::pair{B9600, 9600},
              std::pair{B19200, 19200}, std::pair{B38400, 38400}, std::pair{B57600, 57600},
              std::pair{B115200, 115200}}) {
            if (cfgetospeed(&line) == speed) return rate;
        }
        return 0;
    }

private:
    PseudoTerminal pty;
};

// The entry of a combo box whose text starts with the given text; -1 when none does.
int EntryStartingWith(ui::ComboBox& combo, const QString& start) {
    for (int i = 0; i < combo.GetCount(); ++i) {
        if (combo.GetItemAt(i)->GetText().startsWith(start)) return i;
    }
    return -1;
}

// One run of the program, from start-up to shutdown, with its own context and the given files.
class Session {
public:
    Session(const std::filesystem::path& defaultsFile, const std::filesystem::path& project = {}) {
        // Set before Start, so that the start-up already works with this test's defaults file and
        // not with the usual one.
        context.linkSettingsFile = defaultsFile;
        started = application.Start({DRIVEDESK_RESOURCE_DB, QStringLiteral(DRIVEDESK_BIN_SKIN_DIR), project});
    }
    ~Session() {
        // A start that failed may have left no window, and a link may be closed already; the
        // button is clicked only when there is something to disconnect. This comes before
        // Shutdown, while the window still exists.
        if (MainFrameWnd* window = application.MainWindow();
            window != nullptr && context.ActiveDevice().IsOpen())
            Click("DisConnectDevice");
        application.Shutdown();
    }

    MainFrameWnd& Window() { return *application.MainWindow(); }
    void Click(const char* name) {
        Window().GetPaintManager().FindControl(name)->Notify(QStringLiteral("click"));
    }

    // Opens the link settings dialog with the main window's button and runs action on it while it shows.
    void WithLinkSettings(const std::function<void(ui::PaintManager&)>& action) {
        // The dialog is modal, so Click below returns only after it has closed, and the timer does
        // the work from inside the dialog's event loop. The action must therefore close the dialog
        // itself, by OK or Cancel, or this call does not return.
        bool ran = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            ui::WindowBase* dialog = FindOpenWindow(QStringLiteral("DeviceManagerWnd"));
            if (ran || dialog == nullptr) return;
            // Set before the action runs, so a further tick during it or while the dialog is
            // closing does not run it twice.
            ran = true;
            action(dialog->GetPaintManager());
        });
        poll.start(10);
        Click("485NetCard");
        poll.stop();
        EXPECT_TRUE(ran) << "the link settings dialog did not open";
    }

    // What the dialog shows for the serial link: the baud rate and where the settings come from.
    struct Shown {
        QString baudRate;
        QString source;
    };
    // Without a page name the dialog stays on the page it opened with and the serial rate is read.
    // The source text is read after the page is selected, since it differs between pages.
    Shown ShownSettings(const char* page = nullptr) {
        Shown shown;
        WithLinkSettings([&](ui::PaintManager& dialog) {
            if (page != nullptr) dynamic_cast<ui::Option*>(dialog.FindControl(page))->Selected(true);
            const bool canPage = page != nullptr && QLatin1String(page) == QLatin1String("CanlinkSetting");
            const char* rate = canPage ? "Combo_CanlinkselectedBaudRate" : "Combo_selectedBaudRate";
            shown.baudRate = dialog.FindControl(rate)->GetText();
            shown.source = dialog.FindControl(QStringLiteral("LinkSettingsSource"))->GetText();
            // Leaves by Cancel, so that reading the settings does not confirm them.
            dialog.FindControl(QStringLiteral("Config_Cancel"))->Notify(QStringLiteral("click"));
        });
        return shown;
    }

    // Picks port 6 and a baud rate on the serial page (and a CAN rate on the CAN page) and confirms.
    void ConfirmSerial(const QString& baudRate, const QString& canRate = {}) {
        WithLinkSettings([&](ui::PaintManager& dialog) {
            auto* ports =
                dynamic_cast<ui::ComboBox*>(dialog.FindControl(QStringLiteral("Combo_SelectedCom")));
            // The space after the number matters: "COM6 " does not match an entry such as COM60.
            ports->SelectItem(EntryStartingWith(*ports, QStringLiteral("COM%1 ").arg(kPort)), true);
            auto* rates =
                dynamic_cast<ui::ComboBox*>(dialog.FindControl(QStringLiteral("Combo_selectedBaudRate")));
            rates->SelectItem(EntryStartingWith(*rates, baudRate), true);
            // An empty CAN rate leaves that page as the dialog filled it in.
            if (!canRate.isEmpty()) {
                auto* can = dynamic_cast<ui::ComboBox*>(
                    dialog.FindControl(QStringLiteral("Combo_CanlinkselectedBaudRate")));
                can->SelectItem(EntryStartingWith(*can, canRate), true);
            }
            // One click confirms the choices of both pages.
            dialog.FindControl(QStringLiteral("Config_YES"))->Notify(QStringLiteral("click"));
        });
    }

    // Declared before the application, which keeps using it: members are destroyed in reverse
    // order, so the context goes last.
    ApplicationContext context;
    Application application{context};
    bool started = false;
};

class LinkSettingsAfterRestart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Chosen before any session starts, so that a CAN link opens the test's adapter line.
        SetCanBackendChoice({CanBackendChoice::Kind::Slcan, slcan.Path()});
    }
    // The choice is global to the process and would otherwise carry over into later tests.
    void TearDown() override { SetCanBackendChoice(previousCanBackend); }
    std::filesystem::path File(const char* name) const {
        return std::filesystem::path(folder.path().toStdString()) / name;
    }
    std::filesystem::path WriteProject(const std::string& link) const {
        const auto path = File("plant.RZMProj");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete when its path is returned.
        std::ofstream(path, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Project LanguageType=\"English\" >\r\n"
               "<CommunicationConfigure>\r\n"
            << link
            << "</CommunicationConfigure>\r\n<NetBus LanType=\"1\"  >\r\n"
               "<Inverter Type=\"DD300 Inverter\"  MacAddress=\"1\"  DeviceImage=\"Inverter.png\"  "
               "DataBase=\"DemoInverter.db\"  />\r\n</NetBus>\r\n</Project>\r\n";
        return path;
    }
    std::string SerialProject(int baudRate) const {
        // Just the rate varies between callers; the port is the one mapped to the pseudo-terminal.
        return "<SerialPort  COM=\"" + std::to_string(kPort) + "\" BaudRate=\"" + std::to_string(baudRate) +
               "\" Check=\"N\" DataBit=\"8\" StopBit=\"1\" CommunicationTimeout=\"500\" FrameTimeout=\"50\" "
               "ResendCount=\"1\" />\r\n";
    }
    static std::string ReadText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The first session saves 19200 baud on port 6 and 125K on the CAN link as the defaults.
    void SaveDefaults() {
        // The session is local, so it has shut down completely before the caller starts the next
        // one on the same file.
        Session first(File("CommunicationConfigure.xml"));
        ASSERT_TRUE(first.started);
        first.ConfirmSerial(QStringLiteral("19200"), QStringLiteral("125K"));
        ASSERT_NE(ReadText(File("CommunicationConfigure.xml")).find("BaudRate=\"19200\""), std::string::npos);
    }

    // The application object comes first because the members after it and the sessions build on
    // it. The previous CAN choice is captured during construction, before SetUp replaces it.
    QApplication& app = TestApplication();
    const CanBackendChoice previousCanBackend = CurrentCanBackendChoice();
    QTemporaryDir folder;
    CapturedSerialPort serialPort;
    SlcanLine slcan;
};

// One way to start again: which project is opened, the rate expected to win, and the text number
// that names its source.
struct RestartCase {
    const char* name;
    std::optional<int> projectBaudRate;  // the serial project opened at start-up, if any
    const char* shownBaudRate;
    int sourceText;
};

class SerialAfterRestart : public LinkSettingsAfterRestart,
                           public ::testing::WithParamInterface<RestartCase> {};

TEST_P(SerialAfterRestart, DialogShowsAndConnectOpensTheSameSettings) {
    const RestartCase& c = GetParam();
    SaveDefaults();
    const std::filesystem::path project =
        c.projectBaudRate ? WriteProject(SerialProject(*c.projectBaudRate)) : std::filesystem::path();
    Session restarted(File("CommunicationConfigure.xml"), project);
    ASSERT_TRUE(restarted.started);
    // A start without a project has no stations, so one is added by hand and both cases continue
    // with a filled station list.
    if (!c.projectBaudRate) {
        DeviceDescription inverter{"",    "DD300 Inverter", "Inverter.png", "DemoInverter.db", "",
                                   "COM", "Inventer"};
        ASSERT_TRUE(restarted.Window().Projects().AddStation(inverter, 1));
    }
    ASSERT_FALSE(restarted.context.stationList.Empty());

    const Session::Shown shown = restarted.ShownSettings();
    EXPECT_EQ(shown.baudRate, c.shownBaudRate);
    EXPECT_EQ(shown.source, QString::fromStdString(restarted.context.languageTexts.Text(c.sourceText)));

    restarted.Click("ConnectDevice");
    ASSERT_TRUE(restarted.context.serialCard->IsOpen());
    // Compared with the text the dialog showed, not with the expected constant: what the user
    // reads is what the port must run at.
    EXPECT_EQ(serialPort.OpenedBaudRate(), shown.baudRate.toInt());
}

// The saved defaults hold 19200 in both cases. Without a project that rate applies; with a project
// of 9600 the project's rate wins and is named as the source.
INSTANTIATE_TEST_SUITE_P(
    Sources, SerialAfterRestart,
    ::testing::Values(RestartCase{"SavedDefaults", std::nullopt, "19200", NetSettingWnd::kFromDefaultsText},
                      RestartCase{"ProjectOverSavedDefaults", 9600, "9600", NetSettingWnd::kFromProjectText}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkSettingsAfterRestart, OkWithAProjectOpenIsWhatConnectUsesAndWhatTheProjectSaves) {
    SaveDefaults();
    // Three different rates tell the sources apart: 19200 from the defaults, 9600 from the project
    // file and 57600 from the confirmed dialog.
    Session restarted(File("CommunicationConfigure.xml"), WriteProject(SerialProject(9600)));
    ASSERT_TRUE(restarted.started);
    restarted.ConfirmSerial(QStringLiteral("57600"));

    // The dialog is opened afresh, so this shows what was kept after OK. The source stays the
    // project, although the rate is no longer the one in its file.
    const Session::Shown shown = restarted.ShownSettings();
    EXPECT_EQ(shown.baudRate, "57600");
    EXPECT_EQ(shown.source,
              QString::fromStdString(restarted.context.languageTexts.Text(NetSettingWnd::kFromProjectText)));
    restarted.Click("ConnectDevice");
    ASSERT_TRUE(restarted.context.serialCard->IsOpen());
    EXPECT_EQ(serialPort.OpenedBaudRate(), 57600);
    restarted.Click("DisConnectDevice");

    // OK also made them the defaults, and the project saves what is in force.
    EXPECT_NE(ReadText(File("CommunicationConfigure.xml")).find("BaudRate=\"57600\""), std::string::npos);
    // The chosen name has no extension; the check below reads saved.RZMProj, so saving must add
    // it.
    restarted.Window().Projects().SetPathChooser(
        [this](bool) -> std::optional<std::filesystem::path> { return File("saved"); });
    restarted.Click("SaveProject");
    EXPECT_NE(ReadText(File("saved.RZMProj")).find(" BaudRate=\"57600\""), std::string::npos);
}

TEST_F(LinkSettingsAfterRestart, CanProjectShowsAndOpensItsOwnRate) {
    SaveDefaults();
    Session restarted(File("CommunicationConfigure.xml"),
                      WriteProject("<Canbus  Type=\"21\" BaudRate=\"500\" CommunicationTimeout=\"500\" "
                                   "ResendCount=\"1\" />\r\n"));
    ASSERT_TRUE(restarted.started);
    // The project alone switches the link type; the test selects no CAN link itself.
    ASSERT_EQ(restarted.context.linkType.load(), CommContext::kCanLink);

    const Session::Shown shown = restarted.ShownSettings("CanlinkSetting");
    // The file's 500 is shown as "500K" and reaches the adapter as the code for 500000. It differs
    // from the saved 125K, so a fallback to the defaults would be noticed.
    EXPECT_EQ(shown.baudRate, "500K");
    EXPECT_EQ(shown.source,
              QString::fromStdString(restarted.context.languageTexts.Text(NetSettingWnd::kFromProjectText)));
    // The serial page shows the saved defaults and says so.
    const Session::Shown serial = restarted.ShownSettings("CommonSetting");
    EXPECT_EQ(serial.baudRate, "19200");
    EXPECT_EQ(serial.source,
              QString::fromStdString(restarted.context.languageTexts.Text(NetSettingWnd::kFromDefaultsText)));

    restarted.Click("ConnectDevice");
    ASSERT_TRUE(restarted.context.canCard->IsOpen());
    // The adapter was last told the project's rate (the command was answered before the link opened).
    std::string lastRateCommand;
    // In the serial CAN protocol, S picks a standard rate and s sets the bit timing directly. Both
    // count as rate commands, so a later s would replace the S command and fail the comparison.
    for (const std::string& command : slcan.server.Commands()) {
        if (!command.empty() && (command[0] == 'S' || command[0] == 's')) lastRateCommand = command;
    }
    EXPECT_EQ(lastRateCommand, "S" + std::to_string(CanSlcanCodec::SpeedCode(500000)));
}

}  // namespace
