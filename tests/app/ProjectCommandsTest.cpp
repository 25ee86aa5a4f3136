/*
 * Drives the main window through its own controls and window messages and checks what loading,
 * saving, connecting and removing stations leave behind. The fixture gives a test its own
 * temporary folder, stands in for the file chooser, and answers message boxes while recording
 * their codes and texts. A typical test loads project text, runs one command, then compares the
 * boxes shown with the state that remains. The station list, the icons on the bus view and the
 * monitor groups are read separately, since a half-applied command would make them disagree. Link
 * backends and the port map are shared by the whole process, so tests that redirect them must put
 * them back.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "AppTestSupport.h"
#include "app/MessageBoxes.h"
#include "app/MonitorPageCommands.h"
#include "app/ParameterCommands.h"
#include "app/ProjectLoader.h"
#include "comm/RZM_485NetCard.h"
#include "comm/RZM_CanlinkCard.h"
#include "comm/UsbLink.h"
#include "devicedata/DataBaseFolder.h"
#include "devicedata/DeviceData.h"
#include "devicedata/LanguageResources.h"
#include "devicedata/TextConversion.h"
#include "platform/CanDriver.h"
#include "platform/SerialPortMap.h"
#include "platform/UsbBus.h"
#include "sim/UsbSimulatedBus.h"
#include "ui/TreeNode.h"
#include "ui/TreeView.h"
#include "views/NetBus.h"
#include "views/StationIcon.h"

namespace {

// CAN links in these tests go to the in-process virtual bus, which opens without hardware.
const bool kVirtualCan = [] {
    // This runs during static initialisation, before the first test body. The last argument, 1,
    // overwrites a value inherited from the calling environment, so a developer's own setting
    // cannot send the tests to real hardware.
    setenv("DRIVEDESK_CAN", "virtual", 1);
    return true;
}();

// Wraps a body in a complete document. The closing tag is added here, so root must be an opening
// Project tag and not a self-closing one; cases that need a different or broken root pass their
// text without this helper.
std::string Project(const std::string& root, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + root + "\r\n" + body + "</Project>\r\n";
}

// Body shared by most tests: a serial link and two stations, 3 and 5. It ends after the closing
// NetBus tag, so a ParameterArea or MonitorArea can simply be appended. Expectations such as {3,
// 5}, port 2 and 19200 baud come from these attributes and must change with them.
const std::string kTwoInverters =
    "<CommunicationConfigure><SerialPort COM=\"2\" BaudRate=\"19200\" Check=\"E\" DataBit=\"8\" "
    "StopBit=\"2\" "
    "CommunicationTimeout=\"250\" FrameTimeout=\"30\" ResendCount=\"2\" /></CommunicationConfigure>"
    "<NetBus LanType=\"1\">"
    "<Inverter Type=\"DD300 Inverter\" MacAddress=\"3\" DeviceImage=\"Inverter.png\" "
    "DataBase=\"DemoInverter.db\" />"
    "<Inverter Type=\"DD300 Inverter\" MacAddress=\"5\" DeviceImage=\"Inverter.png\" "
    "DataBase=\"DemoInverter.db\" />"
    "</NetBus>";

// Base of the suites below. Tests set chosenPath before clicking a load or save command, and read
// shownTexts and chooserCalls afterwards; both lists grow until a test clears them.
class ProjectCommandsFixture : public MainWindowFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(kVirtualCan);
        MainWindowFixture::SetUp();
        // The folder carries the test's name, so tests do not see each other's files. For
        // parameterised tests that name contains a slash, such as
        // ShowsItsMessageBox/ExitWhileCanOpen, which makes a nested path and is why
        // create_directories is used below.
        folder =
            std::filesystem::temp_directory_path() /
            ("drivedesk-app-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Files left by a run that was aborted before TearDown would upset tests that count or
        // look for files, so the folder starts out empty.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Replaces the file dialog, which would otherwise wait for a person. The flag is true when
        // a save asks for a path and false for a load; an empty chosenPath plays the part of a
        // cancelled dialog.
        window->Projects().SetPathChooser([this](bool save) -> std::optional<std::filesystem::path> {
            chooserCalls.push_back(save);
            return chosenPath;
        });
    }
    void TearDown() override {
        // Several tests end with the CAN link still open, so it is closed here before the base
        // fixture's teardown runs.
        context.canCard->Close();
        MainWindowFixture::TearDown();
        std::filesystem::remove_all(folder);
    }
    // Binary mode keeps the CRLF line ends and zero bytes exactly as given. The stream is a
    // temporary that closes at the end of its statement, so the content is written out before the
    // path is returned. An existing file of that name is overwritten.
    std::filesystem::path WriteFile(const std::string& name, const std::string& text) {
        const auto path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Loads project text, answering every message box with OK; returns the codes shown.
    std::vector<QString> LoadText(const std::string& text) {
        // The same file is overwritten by each call, so only the latest text exists on disk. Open
        // is called directly, past the chooser, which lets CommandGuard load stations first and
        // still expect chooserCalls to be empty.
        const auto path = WriteFile("loaded.RZMProj", text);
        return WithBoxesAnswered([&] { window->Projects().Open(path); });
    }
    // Answers every message box the action shows with the button (OK unless told).
    std::vector<QString> WithBoxesAnswered(const std::function<void()>& action,
                                           const QString& button = QStringLiteral("MessageBoxOKBtn")) {
        // The named button is pressed on each box, so an action that raises two boxes gets the
        // same answer twice. A test that needs different answers must split the action into
        // separate calls.
        ShownBoxes shown = AnsweringBoxes(action, button);
        // Texts pile up over several calls, while the returned codes cover this call only. That is
        // why tests call shownTexts.clear() after their setup load before they expect exactly one
        // text.
        shownTexts.insert(shownTexts.end(), shown.texts.begin(), shown.texts.end());
        return shown.codes;
    }
    // Reads the addresses from the icons themselves, in bus order, so the result can be held
    // against the station list. Indices below kFirstStation are skipped because they are not
    // stations; the tests reach the first station as IconAt(2) and the second as IconAt(3).
    std::vector<int32_t> IconAddresses() {
        std::vector<int32_t> addresses;
        NetBus* bus = window->GetNetBus();
        for (int i = NetBus::kFirstStation; i < bus->GetCount(); ++i) {
            addresses.push_back(bus->IconAt(i)->GetStationAddress());
        }
        return addresses;
    }
    // Keeps the list's order, so comparing with {3, 5} checks the sequence as well as which
    // stations are present.
    std::vector<int32_t> StationAddresses() {
        std::vector<int32_t> addresses;
        for (const auto& entry : context.stationList) addresses.push_back(entry->station);
        return addresses;
    }
    // Sends the click notification straight to the control, without a mouse event. The name must
    // belong to an existing control, as the result of Find is used at once.
    void Click(const char* name) { Find(name)->Notify(QStringLiteral("click")); }

    std::filesystem::path folder;
    // Path handed to the next load or save command; while it is empty the chooser reports a
    // cancel.
    std::optional<std::filesystem::path> chosenPath;
    // One entry for each time the chooser was asked, true for saving and false for loading. An
    // empty list proves that a command stopped before asking for a path.
    std::vector<bool> chooserCalls;
    std::vector<QString> shownTexts;  // the texts of the message boxes answered, in order
};

// The project's parameter area names station 5 while the refresh selects station 3, so the test
// also shows that the two do not follow each other.
TEST_F(ProjectCommandsFixture, LoadingAProjectReplacesStationsLinkAndIcons) {
    EXPECT_TRUE(LoadText(Project("<Project LanguageType=\"English\">",
                                 kTwoInverters + "<ParameterArea MacAddress=\"5\" />"))
                    .empty());
    // An empty box list alone would not prove a load, since a command that did nothing also shows
    // no box; the state is therefore compared piece by piece with the attributes in the text.
    EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{3, 5}));
    // The parameter area shows the station the project names.
    EXPECT_EQ(Find("ParameterList")->GetRegisterAddr(), 5u);
    EXPECT_EQ(context.currentDeviceType, "DD300 Inverter");
    EXPECT_EQ(IconAddresses(), (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(context.linkType.load(), CommContext::kSerialLink);
    EXPECT_EQ(context.serialCard->GetPort(), 2);
    EXPECT_EQ(context.serialCard->GetBaudRate(), 19200);
    EXPECT_EQ(context.serialCard->GetParity(), 'E');
    EXPECT_EQ(context.serialCard->GetStopBits(), 2);
    EXPECT_EQ(context.timing.communicationTimeout, 250);
    EXPECT_EQ(context.timing.resendCount, 2);
    // The refresh selects the first station and numbers the icons.
    EXPECT_EQ(context.SelectedStation(), 3);
    // Index 3 is the second station, so its caption counts 2: numbering starts at 1 for the icon
    // at index 2.
    EXPECT_EQ(window->GetNetBus()->IconAt(3)->GetItemAt(StationIcon::kCountChild)->GetText(), "-  2  -");
    // A second project replaces the first.
    LoadText(Project(
        "<Project LanguageType=\"English\">",
        "<NetBus LanType=\"1\"><Servo Type=\"DS200 Servo\" MacAddress=\"9\" DeviceImage=\"Servo.png\" "
        "DataBase=\"DemoServo.db\" /></NetBus>"));
    EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{9}));
    // The servo now sits at the index where an inverter was. Its class shows that the icon was
    // replaced and not merely given the new address.
    EXPECT_EQ(window->GetNetBus()->IconAt(2)->GetClass(), "RZM_SERVO");
}

TEST_F(ProjectCommandsFixture, ProjectTreeJoinsCodeAndNameWithTwoBlanksTheDeviceMenuWithOne) {
    LoadText(
        Project("<Project LanguageType=\"English\">", kTwoInverters + "<ParameterArea MacAddress=\"5\" />"));
    StationEntry* station = context.stationList.Find(5);
    ASSERT_NE(station, nullptr);
    // The expected text is taken from the loaded database and not written out here, so the test
    // survives a change of the demo data. It relies on the first group and its first parameter
    // being the first root and child of the tree.
    const ParameterRecord& first = *(*station->Data().groups.begin())->parameters.at(0);
    const QString code = QString::fromStdString(Utf8ToAnsi(first.functionCode));
    const QString name = QString::fromStdString(Utf8ToAnsi(first.name));
    // Looks the tree up afresh on each call, because loading the parameters again may change its
    // nodes. A tree without groups, or a first group without children, gives an empty string, so
    // the comparison fails instead of the test crashing.
    const auto firstNodeText = [this] {
        auto* tree = dynamic_cast<ui::TreeView*>(Find("ParamsettingTree"));
        const std::vector<ui::TreeNode*> groups = tree->GetRootNodes();
        return groups.empty() || groups[0]->GetCountChild() == 0 ? QString()
                                                                 : groups[0]->GetChildNode(0)->GetText();
    };
    EXPECT_EQ(firstNodeText(), code + "  " + name);
    // Loading the same station from the device menu joins them with one blank.
    window->ParameterArea().LoadStationParameters(*station);
    EXPECT_EQ(firstNodeText(), code + " " + name);
}

// One project text with the box codes expected in order and the stations that remain afterwards.
// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct LoadCase {
    const char* name;
    std::string text;
    std::vector<QString> boxes;
    std::vector<int32_t> stations;
};

class ProjectLoading : public ProjectCommandsFixture, public ::testing::WithParamInterface<LoadCase> {};

// Stations 3 and 5 are loaded first, which gives each result a meaning: {3, 5} means the file was
// refused untouched, an empty list means the old project was cleared before the load stopped, and
// anything else means the new project took over.
TEST_P(ProjectLoading, ShowsTheRightBoxesAndLoadsWhatItMay) {
    const LoadCase& c = GetParam();
    LoadText(Project("<Project LanguageType=\"English\">", kTwoInverters));
    ASSERT_EQ(StationAddresses().size(), 2u);
    const std::vector<QString> boxes = LoadText(c.text);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(StationAddresses(), c.stations);
    EXPECT_EQ(IconAddresses(), c.stations);
}

// Code 21 appears with three outcomes: without attributes on the root the old project stays, with
// a different first attribute the load goes on and gives {7}, and with an unknown LanType the
// stations are already gone when it stops. A bad station costs only itself: of the addresses 0, 7,
// 248 and abc only 7 loads, and the other three share a single box 34.
INSTANTIATE_TEST_SUITE_P(
    Files, ProjectLoading,
    ::testing::Values(
        // A project opens in either language: one saved in Chinese loads while the program speaks English.
        LoadCase{"ChineseProjectInEnglish",
                 Project("<Project LanguageType=\"Chinese\">",
                         "<NetBus LanType=\"2\"><Inverter Type=\"DD300 Inverter\" MacAddress=\"7\" "
                         "DeviceImage=\"Inverter.png\" DataBase=\"DemoInverter.db\" /></NetBus>"),
                 {},
                 {7}},
        LoadCase{"NoLanguageAttribute", Project("<Project>", ""), {"21"}, {3, 5}},
        LoadCase{"OtherFirstAttributeWarnsThenLoads",
                 Project("<Project Name=\"x\" LanguageType=\"English\">",
                         "<NetBus LanType=\"1\"><Inverter Type=\"DD300 Inverter\" MacAddress=\"7\" "
                         "DeviceImage=\"Inverter.png\" DataBase=\"DemoInverter.db\" /></NetBus>"),
                 {"21"},
                 {7}},
        LoadCase{"NetBusOfUnknownLanguageStopsAfterEmptying",
                 Project("<Project LanguageType=\"English\">",
                         "<NetBus LanType=\"9\"><Inverter Type=\"DD300 Inverter\" MacAddress=\"7\" "
                         "DeviceImage=\"Inverter.png\" DataBase=\"DemoInverter.db\" /></NetBus>"),
                 {"21"},
                 {}},
        LoadCase{"DatabaseOutsideItsFolderIsRefused",
                 Project("<Project LanguageType=\"English\">",
                         "<NetBus LanType=\"1\"><Inverter Type=\"DD300 Inverter\" MacAddress=\"7\" "
                         "DeviceImage=\"Inverter.png\" DataBase=\"../x.db\" />"
                         "<Inverter Type=\"DD300 Inverter\" MacAddress=\"8\" DeviceImage=\"Inverter.png\" "
                         "DataBase=\"DemoInverter.db\" /></NetBus>"),
                 {"48"},
                 {8}},
        LoadCase{"StationsNoBusAddressCanReachAreLeftOut",
                 Project("<Project LanguageType=\"English\">",
                         "<NetBus LanType=\"1\">"
                         "<Inverter Type=\"DD300 Inverter\" MacAddress=\"0\" DeviceImage=\"Inverter.png\" "
                         "DataBase=\"DemoInverter.db\" />"
                         "<Inverter Type=\"DD300 Inverter\" MacAddress=\"7\" DeviceImage=\"Inverter.png\" "
                         "DataBase=\"DemoInverter.db\" />"
                         "<Inverter Type=\"DD300 Inverter\" MacAddress=\"248\" DeviceImage=\"Inverter.png\" "
                         "DataBase=\"DemoInverter.db\" />"
                         "<Servo Type=\"DS200 Servo\" MacAddress=\"abc\" DeviceImage=\"Servo.png\" "
                         "DataBase=\"DemoServo.db\" /></NetBus>"),
                 {"34"},
                 {7}},
        LoadCase{"UnparsableFileChangesNothing", "<Project LanguageType=\"English\"><NetBus>", {"47"}, {3, 5}},
        LoadCase{"ForeignRootChangesNothing", "<Projekt LanguageType=\"English\" />", {"47"}, {3, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnreadableFileCase {
    const char* name;
    // A std::string, because the Garbage case contains zero bytes. It is built with an explicit
    // length of 16; without that, the text would end at the first zero.
    std::string bytes;
    const char* reason;  // part of the parser's or reader's reason the message carries
};

class UnreadableProjectFile : public ProjectCommandsFixture,
                              public ::testing::WithParamInterface<UnreadableFileCase> {};

// The first project fills the stations, icons, monitor group, parameter area and link settings
// with known values. The checks after the failed load go over each of them, so a loader that began
// applying a file before knowing it was readable would be caught.
TEST_P(UnreadableProjectFile, ChangesNothingAndOneMessageNamesTheFileAndWhy) {
    const UnreadableFileCase& c = GetParam();
    LoadText(Project("<Project LanguageType=\"English\">",
                     kTwoInverters + "<ParameterArea MacAddress=\"5\" /><MonitorArea>"
                                     "<InventerMonitorGroup Address=\"3\" /></MonitorArea>"));
    ASSERT_EQ(StationAddresses(), (std::vector<int32_t>{3, 5}));
    // The real texts, so that the file and the reason are seen filled into the one that carries them.
    context.languageTexts = LoadLanguageTable(DRIVEDESK_RESOURCE_DB);
    shownTexts.clear();
    // The file is named after the case, so finding its full path in the message cannot be due to
    // the loaded.RZMProj used for the setup.
    const auto path = WriteFile(std::string(c.name) + ".RZMProj", c.bytes);
    chosenPath = path;
    // Goes through the button and the chooser, unlike LoadText. Box 47 is expected alone: nothing
    // has changed since the setup load, so the question about unsaved changes, 43, must not come
    // first.
    EXPECT_EQ(WithBoxesAnswered([&] { Click("LoadProject"); }), (std::vector<QString>{"47"}));
    ASSERT_EQ(shownTexts.size(), 1u);
    EXPECT_TRUE(shownTexts[0].contains(QString::fromStdString(path.string()))) << shownTexts[0].toStdString();
    EXPECT_TRUE(shownTexts[0].contains(QLatin1String(c.reason))) << shownTexts[0].toStdString();
    EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(IconAddresses(), (std::vector<int32_t>{3, 5}));
    // The setup project gave a monitor group to station 3 only and named 5 for the parameter area,
    // so these two values tell the old state from a default one.
    EXPECT_EQ(window->MonitorPage().GroupStations(), (std::vector<int32_t>{3}));
    EXPECT_EQ(Find("ParameterList")->GetRegisterAddr(), 5u);
    EXPECT_EQ(context.linkSettings.Records().serial.baudRate, 19200);
}

// Truncated keeps 120 bytes: 40 for the XML declaration with its line end, 34 for the root line,
// and 46 of the body, which ends inside the SerialPort tag. The expected "(byte 1" matches just
// the first digit of the reported position, so any offset from 100 to 120 satisfies it.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableProjectFile,
    ::testing::Values(UnreadableFileCase{"Empty", "", "is empty"},
                      UnreadableFileCase{"Garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
                                         "No document element found"},
                      UnreadableFileCase{"Truncated",
                                         Project("<Project LanguageType=\"English\">", kTwoInverters)
                                             .substr(0, 120),
                                         "(byte 1"},
                      UnreadableFileCase{"PlainText", "stations: 3, 5", "No document element found"}),
    [](const auto& info) { return std::string(info.param.name); });

// A device database in the database folder for one test, removed afterwards.
class DataBaseFixture {
public:
    // The file has to go into the program's own database folder and not the test's folder, because
    // a project names a database relative to that place and a path leading out of it is refused.
    DataBaseFixture(const std::string& name, const std::string& bytes) : path(DataBaseFolder() / name) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Removal in the destructor also covers a test that returns early from a failed ASSERT, so the
    // file does not linger in the shared database folder.
    ~DataBaseFixture() { std::filesystem::remove(path); }

private:
    std::filesystem::path path;
};

TEST_F(ProjectCommandsFixture, StationsWhoseDatabaseCannotBeOpenedAreLeftOutAndOneMessageSaysWhy) {
    // The process id keeps test processes that run at the same time from overwriting or deleting
    // each other's file in the shared folder.
    const std::string garbage = "Garbage-" + std::to_string(getpid()) + ".db";
    // This file exists and can be read but holds no database, which must give a different reason
    // from Missing.db, the file that is not there. It has to live until the load below is done.
    DataBaseFixture notADatabase(garbage, std::string(4096, 'x'));
    context.languageTexts = LoadLanguageTable(DRIVEDESK_RESOURCE_DB);
    // Only the address and database vary, so a refusal can be traced to one of those two.
    const auto station = [](int address, const std::string& database) {
        return "<Inverter Type=\"DD300 Inverter\" MacAddress=\"" + std::to_string(address) +
               "\" DeviceImage=\"Inverter.png\" DataBase=\"" + database + "\" />";
    };
    // Stations 3, 4 and 6 have unusable databases and only 5 can load. The parameter area and two
    // of the monitor groups point at refused stations on purpose: a reference to a station that
    // was left out must not bring it back in part.
    const std::string text = Project(
        "<Project LanguageType=\"English\">",
        "<NetBus LanType=\"1\">" + station(3, "Missing.db") + station(4, garbage) +
            station(5, "DemoInverter.db") + station(6, "Missing.db") +
            "</NetBus><ParameterArea MacAddress=\"3\" /><MonitorArea><InventerMonitorGroup Address=\"3\" />"
            "<InventerMonitorGroup Address=\"5\" /><InventerMonitorGroup Address=\"4\" /></MonitorArea>");
    // Three stations fail, yet one box is expected; the reasons are gathered and shown together
    // when the load is done.
    EXPECT_EQ(LoadText(text), (std::vector<QString>{"48"}));

    // Only the station whose database opened is in the project, whole: its icon and its group.
    EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{5}));
    EXPECT_EQ(IconAddresses(), (std::vector<int32_t>{5}));
    EXPECT_EQ(window->MonitorPage().GroupStations(), (std::vector<int32_t>{5}));
    // Only rules out the refused station 3, without fixing what the parameter area shows instead.
    EXPECT_NE(Find("ParameterList")->GetRegisterAddr(), 3u);

    ASSERT_EQ(shownTexts.size(), 1u);
    // One line for each refused station, in project order. Missing.db is reported twice, for 3 and
    // for 6, because the lines go by station and not by file.
    const QStringList lines = shownTexts[0].split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << shownTexts[0].toStdString();
    EXPECT_EQ(lines[0], "Station 3 was left out: its device database Missing.db could not be opened "
                        "(the file does not exist).");
    EXPECT_EQ(lines[1], QStringLiteral("Station 4 was left out: its device database %1 could not be opened "
                                       "(the file is not a readable device database).")
                            .arg(QString::fromStdString(garbage)));
    EXPECT_EQ(lines[2], "Station 6 was left out: its device database Missing.db could not be opened "
                        "(the file does not exist).");
    // The reason is meant for the user, so the database library's name must not show through in
    // it.
    EXPECT_FALSE(shownTexts[0].contains(QLatin1String("SQLITE"))) << shownTexts[0].toStdString();
}

// Complements the load cases, which check only the code 34: here the text must name each refused
// address, and the one good address must stay out of it.
TEST_F(ProjectCommandsFixture, OneMessageNamesEveryRefusedStationAddress) {
    LoadText(Project("<Project LanguageType=\"English\">", kTwoInverters));
    shownTexts.clear();
    std::string stations;
    // 12 is the only usable address. 2147483648 is one more than a signed 32-bit integer can hold,
    // so it must be refused rather than wrap round, and the empty string must not be read as a
    // number.
    for (const char* address : {"-1", "12", "256", "2147483648", "", "255"}) {
        stations += std::string("<Inverter Type=\"DD300 Inverter\" MacAddress=\"") + address +
                    "\" DeviceImage=\"Inverter.png\" DataBase=\"DemoInverter.db\" />";
    }
    EXPECT_EQ(LoadText(Project(
                  "<Project LanguageType=\"English\">",
                  "<NetBus LanType=\"1\">" + stations + "</NetBus><ParameterArea MacAddress=\"12\" />")),
              (std::vector<QString>{"34"}));
    ASSERT_EQ(shownTexts.size(), 1u);
    // The quotes are part of each search. Without them the empty address would be found in any
    // text and prove nothing.
    for (const char* named : {"\"-1\"", "\"256\"", "\"2147483648\"", "\"\"", "\"255\""}) {
        EXPECT_TRUE(shownTexts[0].contains(QLatin1String(named)))
            << named << " " << shownTexts[0].toStdString();
    }
    EXPECT_FALSE(shownTexts[0].contains(QLatin1String("\"12\"")));
    // The rest of the project loads.
    EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{12}));
    EXPECT_EQ(Find("ParameterList")->GetRegisterAddr(), 12u);
}

TEST_F(ProjectCommandsFixture, RepeatedStationsAndMonitorGroupsLoadOnceAndOneMessageNamesThem) {
    // The element name is a parameter because a Servo at address 3 must count as a repeat of the
    // Inverter at address 3: the address alone decides, not the kind of device.
    const auto station = [](const char* element, int address, const char* database) {
        return std::string("<") + element + " Type=\"x\" MacAddress=\"" + std::to_string(address) +
               "\" DeviceImage=\"Inverter.png\" DataBase=\"" + database + "\" />";
    };
    const auto group = [](int address) {
        return "<InventerMonitorGroup Address=\"" + std::to_string(address) + "\" />";
    };
    // With the loop below the area holds 201 groups for station 5 and two for station 3. The
    // expected result {5, 3} keeps the order of first appearance, which differs from the station
    // order {3, 5}.
    std::string groups = group(5) + group(3) + group(3);
    // Each repeat would otherwise build a whole group of widgets.
    for (int i = 0; i < 200; ++i) groups += group(5);
    const std::string text =
        Project("<Project LanguageType=\"English\">",
                "<NetBus LanType=\"1\">" + station("Inverter", 3, "DemoInverter.db") +
                    station("Servo", 3, "DemoServo.db") + station("Inverter", 5, "DemoInverter.db") +
                    station("Inverter", 5, "DemoInverter.db") + station("Inverter", 5, "DemoInverter.db") +
                    "</NetBus><ParameterArea MacAddress=\"5\" /><MonitorArea>" + groups + "</MonitorArea>");
    // Repeated stations and repeated monitor groups share this one box, although they stand in
    // different parts of the project.
    EXPECT_EQ(LoadText(text), (std::vector<QString>{"37"}));

    // The first of each address loads, with one icon; the rest of the project loads as well.
    EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(IconAddresses(), (std::vector<int32_t>{3, 5}));
    // The inverter came first at address 3, so its icon stays and the later servo does not replace
    // it.
    EXPECT_EQ(window->GetNetBus()->IconAt(2)->GetClass(), "RZM_INVENTER");
    EXPECT_EQ(window->MonitorPage().GroupStations(), (std::vector<int32_t>{5, 3}));
    // The widgets on the monitor page and the groups in the context are separate, so both are
    // checked; 203 elements must come down to two in each.
    EXPECT_EQ(context.monitorGroups.Count(), 2u);
    EXPECT_EQ(Find("ParameterList")->GetRegisterAddr(), 5u);

    // The message names each repeated element once, however often it was repeated.
    ASSERT_EQ(shownTexts.size(), 1u);
    const QString& shown = shownTexts[0];
    // An exact count of 1 is required: inverter 5 is repeated twice and group 5 two hundred times,
    // and a message listing each occurrence would be unreadable.
    for (const char* named : {"Servo MacAddress=\"3\"", "Inverter MacAddress=\"5\"",
                              "InventerMonitorGroup Address=\"5\"", "InventerMonitorGroup Address=\"3\""}) {
        EXPECT_EQ(shown.count(QLatin1String(named)), 1) << named << " " << shown.toStdString();
    }
    // The inverter at address 3 was the first of its address and did load. What is reported there
    // is the servo that repeated it.
    EXPECT_FALSE(shown.contains(QLatin1String("Inverter MacAddress=\"3\""))) << shown.toStdString();
}

TEST_F(ProjectCommandsFixture, AFailedSaveSaysWhyAndKeepsTheOldFile) {
    LoadText(Project("<Project LanguageType=\"English\">", kTwoInverters));
    shownTexts.clear();
    // A folder that does not exist.
    chosenPath = folder / "gone" / "plant";
    EXPECT_EQ(WithBoxesAnswered([&] { Click("SaveProject"); }), (std::vector<QString>{"35"}));
    ASSERT_EQ(shownTexts.size(), 1u);
    // The chosen name was plant without an extension. The message shows plant.RZMProj, the file
    // that the save really tried to write.
    EXPECT_TRUE(shownTexts[0].contains(QString::fromStdString((folder / "gone" / "plant.RZMProj").string())))
        << shownTexts[0].toStdString();
    // A failed save must not create the missing folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists(folder / "gone"));

    // A name that is taken by a folder: it is not replaced, and nothing is left beside it.
    const auto taken = folder / "taken.RZMProj";
    // The inner folder makes the taken one non-empty and serves as a marker: if the save replaced
    // or emptied the folder, inside would be gone.
    std::filesystem::create_directories(taken / "inside");
    chosenPath = taken;
    EXPECT_EQ(WithBoxesAnswered([&] { Click("SaveProject"); }), (std::vector<QString>{"35"}));
    EXPECT_TRUE(std::filesystem::exists(taken / "inside"));
    int entries = 0;
    // Counts the top level only. A temporary file left by the failed save would raise the count to
    // 3.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 2);  // loaded.RZMProj and the folder

    // A good save still works afterwards.
    chosenPath = folder / "plant";
    // Shows that the two failures left nothing behind that blocks saving. No box at all is
    // expected, so success is silent.
    EXPECT_TRUE(WithBoxesAnswered([&] { Click("SaveProject"); }).empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "plant.RZMProj"));
}

// A FIFO chosen as the project (nothing writes to it) is refused at once like any unreadable file:
// opening it the ordinary way would hold the window thread for good.
TEST_F(ProjectCommandsFixture, AProjectPathThatIsNoRegularFileIsRefusedAtOnce) {
    LoadText(Project("<Project LanguageType=\"English\">", kTwoInverters));
    const std::filesystem::path fifo = folder / "waiting.RZMProj";
    // Opening a FIFO for reading blocks until some process opens it for writing, and nothing here
    // does, so this path would expose a loader that opens files without looking at their type
    // first.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Should the load wait on it after all, a writer that closes at once lets it go, and the test fails.
    std::promise<void> loaded;
    // Set by the watchdog only when it had to step in. It is read after the join, so its value is
    // final by then.
    std::atomic<bool> released{false};
    // The future is moved into the thread, while fifo and released are captured by reference. The
    // thread must therefore be joined before this test returns.
    std::thread watchdog([&, finished = loaded.get_future()] {
        // On the normal path the promise is fulfilled as soon as the load returns, so the thread
        // ends at once and the 20 seconds are spent only when the load hangs.
        if (finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return;
        released = true;
        // With O_NONBLOCK, opening a FIFO for writing fails at once if no reader is waiting, so
        // the watchdog cannot get stuck itself. If a reader is waiting, its open returns, and
        // closing this end gives it an end of file.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    });
    chosenPath = fifo;
    // It is refused with the message that names a file that cannot be read.
    EXPECT_EQ(WithBoxesAnswered([&] { Click("LoadProject"); }), (std::vector<QString>{"47"}));
    // Must come before the join; otherwise the watchdog would wait out its time limit and report a
    // hang that did not happen.
    loaded.set_value();
    watchdog.join();
    EXPECT_FALSE(released) << "loading waited on the FIFO";
    EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{3, 5}));
}

// Uses a CAN link and two kinds of device, so that the link settings, the timing and each icon's
// class have values of their own to come back.
TEST_F(ProjectCommandsFixture, SaveThenLoadRestoresStationsLinkAndIcons) {
    LoadText(Project(
        "<Project LanguageType=\"English\">",
        "<CommunicationConfigure><Canbus Type=\"4\" BaudRate=\"500\" CommunicationTimeout=\"300\" "
        "ResendCount=\"3\" /></CommunicationConfigure>"
        "<NetBus LanType=\"1\">"
        "<Inverter Type=\"DD300 Inverter\" MacAddress=\"4\" DeviceImage=\"Inverter.png\" "
        "DataBase=\"DemoInverter.db\" />"
        "<Servo Type=\"DS200 Servo\" MacAddress=\"6\" DeviceImage=\"Servo.png\" DataBase=\"DemoServo.db\" />"
        "</NetBus>"));
    EXPECT_EQ(context.canCard->GetAdapter(), 2);  // Type 4 is the USBCAN2
    chosenPath = folder / "plant";
    // The name is given without an extension here and with it for the load below, so the test also
    // covers the extension being added.
    EXPECT_TRUE(WithBoxesAnswered([&] { Click("SaveProject"); }).empty());
    ASSERT_TRUE(std::filesystem::exists(folder / "plant.RZMProj"));

    // The link type and baud rate are moved away from the saved values before reloading. Without
    // this, the checks below would pass even if the load restored nothing.
    context.linkType = CommContext::kSerialLink;
    context.canCard->SetBaudRateK(1000);
    chosenPath = folder / "plant.RZMProj";
    // The changed link type is not saved over the file.
    EXPECT_EQ(WithBoxesAnswered([&] { Click("LoadProject"); }, QStringLiteral("MessageBoxDiscardBtn")),
              std::vector<QString>{"43"});
    EXPECT_EQ(context.linkType.load(), CommContext::kCanLink);
    EXPECT_EQ(context.canCard->GetBaudRateK(), 500);
    EXPECT_EQ(context.canCard->GetAdapter(), 2);
    EXPECT_EQ(context.timing.resendCount, 3);
    EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{4, 6}));
    EXPECT_EQ(IconAddresses(), (std::vector<int32_t>{4, 6}));
    EXPECT_EQ(window->GetNetBus()->IconAt(3)->GetClass(), "RZM_SERVO");
    // The database name is what a saved station needs in order to load its parameters again, so it
    // has to survive the round trip too.
    EXPECT_EQ(window->GetNetBus()->IconAt(2)->GetDataBase(), "DemoInverter.db");
}

TEST_F(ProjectCommandsFixture, MonitorGroupsAreLoadedSavedAndGoWithTheirStation) {
    LoadText(Project(
        "<Project LanguageType=\"English\">",
        kTwoInverters +
            "<MonitorArea><InventerMonitorGroup Address=\"5\" /><InventerMonitorGroup Address=\"8\" />"
            "<InventerMonitorGroup Address=\"3\" /></MonitorArea>"));
    // Station 8 is not in the project: it gets no group.
    EXPECT_EQ(window->MonitorPage().GroupStations(), (std::vector<int32_t>{5, 3}));
    EXPECT_EQ(context.monitorGroups.Count(), 2u);

    // Station 8 was dropped on loading, so saving now also shows that the dropped group does not
    // return to the file.
    chosenPath = folder / "plant";
    EXPECT_TRUE(WithBoxesAnswered([&] { Click("SaveProject"); }).empty());
    // Opened in binary mode because the text compared below includes the CRLF line ends.
    std::ifstream saved(folder / "plant.RZMProj", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    // The groups are written in the page's order, 5 before 3, and not in station order. The search
    // covers the whole element from opening to closing tag, so an additional group would make it
    // fail.
    EXPECT_NE(text.find("<MonitorArea>\r\n<InventerMonitorGroup Address=\"5\" />\r\n"
                        "<InventerMonitorGroup Address=\"3\" />\r\n</MonitorArea>"),
              std::string::npos);

    // Empties the page so that the groups found after loading must have come from the file.
    window->MonitorPage().RemoveAllGroups();
    chosenPath = folder / "plant.RZMProj";
    // The emptied monitor page is not saved over the file.
    EXPECT_EQ(WithBoxesAnswered([&] { Click("LoadProject"); }, QStringLiteral("MessageBoxDiscardBtn")),
              std::vector<QString>{"43"});
    EXPECT_EQ(window->MonitorPage().GroupStations(), (std::vector<int32_t>{5, 3}));
    EXPECT_EQ(context.monitorGroups.Count(), 2u);

    // Removing station 3 (once the user agrees) takes its group along.
    NetBus* bus = window->GetNetBus();
    // The message carries the icon's pointer as an integer in its last argument. IconAt(2) is the
    // first station, address 3, so only the group for 5 may remain.
    EXPECT_EQ(WithBoxesAnswered([&] {
                  window->SendMessage(MainFrameWnd::kMsgRemoveDevice, 0, reinterpret_cast<qintptr>(bus->IconAt(2)));
              }),
              std::vector<QString>{"44"});
    EXPECT_EQ(window->MonitorPage().GroupStations(), (std::vector<int32_t>{5}));
    EXPECT_EQ(context.monitorGroups.Count(), 1u);
}

// A command that must be refused in a given state, with the box that says so.
struct GuardCase {
    const char* name;
    // The cases pair 1 with the serial link, 2 with CAN and 3 with USB.
    int linkType;
    bool openCan;       // the CAN link is open when the command runs
    bool withStations;  // the project has stations
    const char* command;
    std::vector<QString> boxes;
};

class CommandGuard : public ProjectCommandsFixture, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(CommandGuard, ShowsItsMessageBox) {
    const GuardCase& c = GetParam();
    if (c.withStations) LoadText(Project("<Project LanguageType=\"English\">", kTwoInverters));
    // Set after loading, because the project carries a serial link and loading it would overwrite
    // the case's choice.
    context.linkType = c.linkType;
    // The settings in force name a port number no device is mapped to.
    CommunicationSettings unmappedPort = context.linkSettings.Records();
    unmappedPort.serial.port = 10;
    context.linkSettings.UseSavedDefaults(unmappedPort);
    // The virtual CAN bus opens without hardware, so an open link can be had in any environment.
    // The fixture's teardown closes it.
    if (c.openCan) {
        ASSERT_TRUE(context.canCard->Open());
    }
    // Some cases have no stations, so the list is compared with its own earlier state and not with
    // a fixed one.
    const std::vector<int32_t> before = StationAddresses();
    EXPECT_EQ(WithBoxesAnswered([&] { Click(c.command); }), c.boxes);
    EXPECT_EQ(StationAddresses(), before);
    // Save and load must be refused before a path is asked for; picking a file only to be turned
    // away afterwards would waste the user's effort.
    EXPECT_TRUE(chooserCalls.empty());
}

// Where two refusals could apply, the order matters: saving without stations shows 16 even while
// the link is open, and only with stations does the open link give 5. Disconnecting a closed link
// shows 9 for serial but 10 for both CAN and USB.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandGuard,
    ::testing::Values(GuardCase{"ConnectWithoutStations", 2, false, false, "ConnectDevice", {"16"}},
                      GuardCase{"SaveWithoutStationsEvenWhileOpen", 2, true, false, "SaveProject", {"16"}},
                      GuardCase{"SaveWhileCanOpen", 2, true, true, "SaveProject", {"5"}},
                      GuardCase{"LoadWhileCanOpen", 2, true, true, "LoadProject", {"5"}},
                      GuardCase{"LinkSettingsWhileCanOpen", 2, true, true, "485NetCard", {"5"}},
                      GuardCase{"ExitWhileCanOpen", 2, true, true, "ExitApp", {"5"}},
                      GuardCase{"DisconnectSerialNotOpen", 1, false, true, "DisConnectDevice", {"9"}},
                      GuardCase{"DisconnectCanNotOpen", 2, false, true, "DisConnectDevice", {"10"}},
                      GuardCase{"DisconnectUsbNotOpen", 3, false, true, "DisConnectDevice", {"10"}},
                      GuardCase{"ConnectSerialPortMissing", 1, false, true, "ConnectDevice", {"9"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Points a link at a device that is not there and returns what the message must name besides the box's
// own text; undone by RestoreLinks.
struct ConnectFailureCase {
    const char* name;
    int linkType;
    // The code doubles as the number of the language text: the test converts it with toInt and
    // looks up the text that the message must start with.
    QString box;
    // Called inside the test, after the project is loaded, because loading sets the link itself
    // and because the folder exists only while a test runs.
    std::function<std::vector<std::string>(const std::filesystem::path& folder)> breakLink;
};

class ConnectFailure : public ProjectCommandsFixture, public ::testing::WithParamInterface<ConnectFailureCase> {
public:
    // Public because the lambdas in the case list below use it from outside the class. As port
    // number 9 it must appear in the message as COM9.
    static constexpr int kMissingPort = 9;

protected:
    void TearDown() override {
        // The port map, the CAN backend and the USB bus belong to the process and not to the
        // fixture. All three are reset whichever case ran, as later tests in the same process
        // would otherwise inherit the broken link.
        SerialPortMap::Instance().SetPortPath(kMissingPort, "");
        CanBackendChoice virtualBus;
        std::string error;
        CanBackendChoice::Parse("virtual", virtualBus, error);
        SetCanBackendChoice(virtualBus);
        SetUsbBus(nullptr);
        ProjectCommandsFixture::TearDown();
    }
};

TEST_P(ConnectFailure, NamesThePortAndTheReason) {
    const ConnectFailureCase& c = GetParam();
    LoadText(Project("<Project LanguageType=\"English\">", kTwoInverters));
    // The real texts, so that the port and the reason are seen filled into the one that carries them.
    context.languageTexts = LoadLanguageTable(DRIVEDESK_RESOURCE_DB);
    // A text absent from the table comes back as kMissingText. Stopping here separates a gap in
    // the language resources from a wrong message.
    ASSERT_NE(context.languageTexts.Text(38), LanguageTable::kMissingText);
    context.linkType = c.linkType;
    CommunicationSettings settings = context.linkSettings.Records();
    // Set for all three cases, although only the serial link opens this port.
    settings.serial.port = kMissingPort;
    context.linkSettings.UseSavedDefaults(settings);
    const std::vector<std::string> mentions = c.breakLink(folder);

    EXPECT_EQ(WithBoxesAnswered([&] { Click("ConnectDevice"); }), std::vector<QString>{c.box});
    ASSERT_EQ(shownTexts.size(), 1u);
    const QString& text = shownTexts[0];
    // The message must begin with the box's own text; the port and the reason are then looked for
    // anywhere in it, so their wording and order stay free.
    EXPECT_TRUE(text.startsWith(QString::fromStdString(context.languageTexts.Text(c.box.toInt()))))
        << text.toStdString();
    for (const std::string& mention : mentions) {
        EXPECT_TRUE(text.contains(QString::fromStdString(mention))) << mention << " missing in " << text.toStdString();
    }
    // A failed connect must leave no half-open device, and the Connect button must stay usable so
    // the user can try again.
    EXPECT_FALSE(context.ActiveDevice().IsOpen());
    EXPECT_TRUE(Find("ConnectDevice")->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Links, ConnectFailure,
    ::testing::Values(
        ConnectFailureCase{"SerialDeviceGone", CommContext::kSerialLink, "9",
                           [](const std::filesystem::path& folder) {
                               // The path lies in the test's own folder and is never created, so
                               // opening it must fail with ENOENT. The expected reason comes from
                               // strerror at run time and thus matches the system's wording.
                               const std::string path = (folder / "ttyUSB7").string();
                               SerialPortMap::Instance().SetPortPath(ConnectFailure::kMissingPort, path);
                               return std::vector<std::string>{"COM9", path, std::strerror(ENOENT)};
                           }},
        ConnectFailureCase{"CanInterfaceMissing", CommContext::kCanLink, "10",
                           [](const std::filesystem::path&) {
                               // Switches from the virtual bus to a SocketCAN interface with a
                               // name that does not exist on the machine, so the failure comes
                               // from the interface lookup and needs no hardware.
                               CanBackendChoice missing;
                               std::string error;
                               CanBackendChoice::Parse("socketcan:nosuchcan7", missing, error);
                               SetCanBackendChoice(missing);
                               return std::vector<std::string>{"USBCAN", "nosuchcan7"};
                           }},
        ConnectFailureCase{"UsbDriveUnplugged", CommContext::kUsbLink, "23",
                           [](const std::filesystem::path&) {
                               // A simulated bus to which no drive has been added, so the search
                               // for the device finds nothing.
                               SetUsbBus(std::make_shared<UsbSimulatedBus>());
                               return std::vector<std::string>{"0804:0201", "no such device"};
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectCommandsFixture, DisconnectWaitsForARunningParameterOperation) {
    LoadText(Project("<Project LanguageType=\"English\">", kTwoInverters));
    context.linkType = CommContext::kCanLink;
    ASSERT_TRUE(context.canCard->Open());
    // A disabled ReadAllParam button is how a running operation looks to the disconnect command.
    // Disabling it by hand gives that state without starting a real transfer.
    Find("ReadAllParam")->SetEnabled(false);
    EXPECT_EQ(WithBoxesAnswered([&] { Click("DisConnectDevice"); }), std::vector<QString>{"19"});
    // The refusal must take effect before anything is closed, or the running operation would lose
    // its link.
    EXPECT_TRUE(context.canCard->IsOpen());
}

TEST_F(ProjectCommandsFixture, ConnectAndDisconnectSwapTheButtonsAndRunPolling) {
    LoadText(Project("<Project LanguageType=\"English\">", kTwoInverters));
    context.linkType = CommContext::kCanLink;
    // A marker request with address 0x100, queued while disconnected. The loop below searches the
    // queue for that address, because the queue need not be empty once polling has begun.
    ASSERT_TRUE(context.requestQueue->Put(MessageRecord::ReadRequest(1, 0x100, 1)));
    EXPECT_TRUE(WithBoxesAnswered([&] { Click("ConnectDevice"); }).empty());
    EXPECT_TRUE(context.canCard->IsOpen());
    EXPECT_FALSE(Find("ConnectDevice")->IsEnabled());
    EXPECT_TRUE(Find("DisConnectDevice")->IsEnabled());
    // Polling must run exactly while the link is open, so it is checked after both the connect and
    // the disconnect.
    EXPECT_TRUE(window->GetNetBus()->IsPolling());
    // What was queued before a CAN connection is dropped; the bus view's first check may follow it.
    MessageRecord queued;
    while (context.requestQueue->Get(queued)) EXPECT_NE(queued.Address(), 0x100u);

    EXPECT_TRUE(WithBoxesAnswered([&] { Click("DisConnectDevice"); }).empty());
    EXPECT_FALSE(context.canCard->IsOpen());
    EXPECT_TRUE(Find("ConnectDevice")->IsEnabled());
    EXPECT_FALSE(Find("DisConnectDevice")->IsEnabled());
    EXPECT_FALSE(window->GetNetBus()->IsPolling());
}

// Differs from the ExitApp command, which CommandGuard shows being refused with box 5 in the same
// state: this button quits without asking.
TEST_F(ProjectCommandsFixture, QuitEndsEvenWhileALinkIsOpen) {
    context.linkType = CommContext::kCanLink;
    ASSERT_TRUE(context.canCard->Open());
    EXPECT_TRUE(WithBoxesAnswered([&] { Click("quitbtn"); }).empty());
    // The list must hold exactly one entry, so quitting twice would fail as well as not quitting.
    EXPECT_EQ(quitCodes, std::vector<int>{0});
}

TEST_F(ProjectCommandsFixture, CancelledOpenStillSelectsAndRenumbers) {
    LoadText(Project("<Project LanguageType=\"English\">", kTwoInverters));
    // Station 5 is selected and the first icon's caption spoiled so that the refresh becomes
    // visible; in an untouched project the expected values would already be there.
    context.SelectStation(5);
    window->GetNetBus()->IconAt(2)->GetItemAt(StationIcon::kCountChild)->SetText("x");
    chosenPath.reset();
    Click("LoadProject");
    // One entry, false: the chooser was opened once, for loading, and the cancel was then
    // respected.
    EXPECT_EQ(chooserCalls, std::vector<bool>{false});
    EXPECT_EQ(context.SelectedStation(), 3);
    EXPECT_EQ(window->GetNetBus()->IconAt(2)->GetItemAt(StationIcon::kCountChild)->GetText(), "-  1  -");
}

TEST_F(ProjectCommandsFixture, RemovingOneStationTakesTheIconsOwnEntryAndRenumbers) {
    LoadText(Project(
        "<Project LanguageType=\"English\">",
        "<NetBus LanType=\"1\">"
        "<Inverter Type=\"DD300 Inverter\" MacAddress=\"3\" DeviceImage=\"Inverter.png\" "
        "DataBase=\"DemoInverter.db\" />"
        "<Servo Type=\"DS200 Servo\" MacAddress=\"4\" DeviceImage=\"Servo.png\" DataBase=\"DemoServo.db\" />"
        "<Inverter Type=\"DD300 Inverter\" MacAddress=\"5\" DeviceImage=\"Inverter.png\" "
        "DataBase=\"DemoInverter.db\" /></NetBus>"));
    // Selects a station other than the one removed first, so the first removal does not touch the
    // selected entry and the second one does.
    context.SelectStation(5);
    // Index 3 is the second station, address 4. It stands between the two others, so removing it
    // makes the one behind it move up and take a new number.
    StationIcon* servo = window->GetNetBus()->IconAt(3);
    qintptr handled = 0;
    EXPECT_EQ(WithBoxesAnswered([&] {
                  handled = window->SendMessage(MainFrameWnd::kMsgRemoveDevice, 0, reinterpret_cast<qintptr>(servo));
              }),
              std::vector<QString>{"44"});
    // The message's result tells the sender that the station was really removed, not just that the
    // message arrived.
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(IconAddresses(), (std::vector<int32_t>{3, 5}));
    // Station 5 has moved from index 4 to 3, and its caption from 3 to 2.
    EXPECT_EQ(window->GetNetBus()->IconAt(3)->GetItemAt(StationIcon::kCountChild)->GetText(), "-  2  -");
    // The selected station's entry went with it when it was the one removed.
    StationIcon* last = window->GetNetBus()->IconAt(3);
    EXPECT_EQ(WithBoxesAnswered([&] {
                  window->SendMessage(MainFrameWnd::kMsgRemoveDevice, 0, reinterpret_cast<qintptr>(last));
              }),
              std::vector<QString>{"44"});
    EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{3}));
    // After the selected station is removed there is no selected entry, and code that uses
    // SelectedEntry has to expect null.
    EXPECT_EQ(context.SelectedEntry(), nullptr);
    // An icon that is gone already is not removed twice (nor asked about).
    EXPECT_TRUE(WithBoxesAnswered([&] {
                    // The old pointer is only passed on as a number and never dereferenced in the
                    // test. A handler must establish that it still belongs to a current icon
                    // before using it.
                    window->SendMessage(MainFrameWnd::kMsgRemoveDevice, 0, reinterpret_cast<qintptr>(last));
                }).empty());
    EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{3}));

    // One question covers all remaining stations, with a code of its own, 46, in place of the 44
    // asked for a single station.
    EXPECT_EQ(WithBoxesAnswered([&] { window->SendMessage(MainFrameWnd::kMsgRemoveAllDevices); }),
              std::vector<QString>{"46"});
    EXPECT_TRUE(StationAddresses().empty());
    EXPECT_TRUE(IconAddresses().empty());
}

struct RemoveAllCase {
    const char* name;
    // The control pressed to answer the box. Closing the box by its corner button has to count as
    // a refusal, just like Cancel.
    const char* button;
    bool removed;
};

class RemovingAllStations : public ProjectCommandsFixture, public ::testing::WithParamInterface<RemoveAllCase> {};

// "Remove all stations" sits right above "Scan bus...": it asks first, naming how many stations go, and
// only OK removes them.
TEST_P(RemovingAllStations, AsksFirstAndOnlyOkRemoves) {
    LoadText(Project("<Project LanguageType=\"English\">", kTwoInverters));
    context.languageTexts = NumberedTexts(60);
    ASSERT_EQ(StationAddresses(), (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(WithBoxesAnswered([&] { window->SendMessage(MainFrameWnd::kMsgRemoveAllDevices); },
                                QString::fromLatin1(GetParam().button)),
              std::vector<QString>{"46"});
    // The flag is compared with emptiness, so a refusal is only required to leave something; the
    // list and the icons must agree on the outcome.
    EXPECT_EQ(StationAddresses().empty(), GetParam().removed);
    EXPECT_EQ(IconAddresses().empty(), GetParam().removed);
}

INSTANTIATE_TEST_SUITE_P(Answers, RemovingAllStations,
                         ::testing::Values(RemoveAllCase{"Ok", "MessageBoxOKBtn", true},
                                           RemoveAllCase{"Cancel", "MessageBoxCancelBtn", false},
                                           RemoveAllCase{"CloseButton", "close_praph_btn", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectCommandsFixture, RemovingAllStationsTellsHowManyGo) {
    LoadText(Project("<Project LanguageType=\"English\">", kTwoInverters));
    LanguageTable texts;
    // Texts are numbered by the order in which they are appended, starting at 1, so 46 receives
    // the one with a placeholder. The filler texts before it are needed to reach that number.
    for (int id = 1; id <= 60; ++id) texts.Append(id == 46 ? "Remove all %1 stations?" : "text " + std::to_string(id));
    texts.SetLanguage(LanguageTable::kEnglish);
    context.languageTexts = texts;
    shownTexts.clear();
    // Answered with Cancel because only the wording matters here.
    WithBoxesAnswered([&] { window->SendMessage(MainFrameWnd::kMsgRemoveAllDevices); },
                      QStringLiteral("MessageBoxCancelBtn"));
    // The project has stations 3 and 5, so %1 becomes 2: the number of stations and not an
    // address.
    EXPECT_EQ(shownTexts, std::vector<QString>{QStringLiteral("Remove all 2 stations?")});
}

// Both ways of removing stations must be refused with box 5 straight away. The confirmations 44
// and 46 must not appear first, since agreeing to them would have no effect.
TEST_F(ProjectCommandsFixture, StationsStayWhileALinkIsOpen) {
    LoadText(Project("<Project LanguageType=\"English\">", kTwoInverters));
    context.linkType = CommContext::kCanLink;
    ASSERT_TRUE(context.canCard->Open());
    StationIcon* first = window->GetNetBus()->IconAt(2);
    EXPECT_EQ(WithBoxesAnswered([&] { window->SendMessage(MainFrameWnd::kMsgRemoveAllDevices); }),
              std::vector<QString>{"5"});
    EXPECT_EQ(WithBoxesAnswered([&] {
                  window->SendMessage(MainFrameWnd::kMsgRemoveDevice, 0, reinterpret_cast<qintptr>(first));
              }),
              std::vector<QString>{"5"});
    EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{3, 5}));
}

}  // namespace
