#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "AppTestSupport.h"
#include "app/MainWindowControls.h"
#include "app/MonitorPageCommands.h"
#include "app/ParameterCommands.h"
#include "app/ProjectLoader.h"
#include "comm/CommunicationSettings.h"
#include "devicedata/DeviceDescription.h"
#include "devicedata/TextIds.h"
#include "files/ProjectFile.h"
#include "ui/Container.h"
#include "ui/Option.h"
#include "views/MonitorNet.h"
#include "views/NetBus.h"
#include "views/StationIcon.h"
#include "views/WaveformChart.h"

namespace {

// Message boxes report their codes as text, so tests compare with QString::number of this value,
// here "43".
constexpr int kSaveChangesCode = 43;
// Serves twice: as the code of the removal box, and as the text id for which ProjectTexts supplies
// the sentence with the %1 placeholder.
constexpr int kRemoveStationCode = 44;

// The order matters: At(0) is station 3 and At(1) is station 5, and address lists are compared in
// this order. Both stations share one type, so a replacement of the first match touches station 3
// alone.
const std::string kPlant =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Project LanguageType=\"English\">\r\n"
    "<NetBus LanType=\"1\">"
    "<Inverter Type=\"DD300 Inverter\" MacAddress=\"3\" DeviceImage=\"Inverter.png\" "
    "DataBase=\"DemoInverter.db\" />"
    "<Inverter Type=\"DD300 Inverter\" MacAddress=\"5\" DeviceImage=\"Inverter.png\" "
    "DataBase=\"DemoInverter.db\" />"
    "</NetBus></Project>\r\n";

// Texts numbered like the resource database's, with the project texts readable.
LanguageTable ProjectTexts() {
    LanguageTable table;
    // Append takes no id, so a text's number follows from its place in the run. Each id up to 46
    // therefore gets an entry, even if just a filler such as "text 41"; leaving one out would
    // shift "Untitled" and the removal question to other numbers.
    for (int id = 1; id <= 46; ++id) {
        if (id == 42) {
            table.Append("Untitled");
        } else if (id == kRemoveStationCode) {
            table.Append("Remove station %1?");
        } else {
            table.Append("text " + std::to_string(id));
        }
    }
    table.SetLanguage(LanguageTable::kEnglish);
    return table;
}

// A main window with a project file "plant.RZMProj" (stations 3 and 5) ready to open; the file chooser
// gives savePath for a save and openPath for an open.
class ProjectFlow : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so the failure has
        // to be checked here before the window is used.
        if (HasFatalFailure()) return;
        context.linkType = CommContext::kSerialLink;
        context.languageTexts = ProjectTexts();
        // The window showed its title with the fixture's first texts.
        window->Projects().ShowTitle();
        // A parameterised test's name contains a slash, as in
        // "KeepsTheStationAndSaysWhy/Broadcast", which would turn into a nested directory; it
        // becomes "KeepsTheStationAndSaysWhy_Broadcast". The suite's name is not part of the
        // folder, so tests that may run at the same time need different test names.
        std::string testName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(testName.begin(), testName.end(), '/', '_');
        folder = std::filesystem::temp_directory_path() / ("drivedesk-flow-" + testName);
        // Clears what a run that ended before TearDown may have left behind, so checks for
        // existing files see this run's files.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        openPath = folder / "plant.RZMProj";
        // Binary mode keeps the \r\n endings as written. The temporary stream is destroyed at the
        // end of the statement, so the file is flushed and closed before a test opens it.
        std::ofstream(*openPath, std::ios::binary) << kPlant;
        // The paths are read through this at each call, so a test can change them after SetUp. An
        // empty optional is what the window gets when the user cancels the chooser.
        window->Projects().SetPathChooser([this](bool save) -> std::optional<std::filesystem::path> {
            chooserCalls.push_back(save);
            return save ? savePath : openPath;
        });
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        std::filesystem::remove_all(folder);
    }

    // Runs the action, answering each message box it shows with the button; returns the boxes' codes.
    std::vector<QString> Answering(const QString& button, const std::function<void()>& action) {
        // The box texts pile up over several calls, while the returned codes belong to this call
        // alone. A test that counts texts clears the member first.
        ShownBoxes shown = AnsweringBoxes(action, button);
        texts.insert(texts.end(), shown.texts.begin(), shown.texts.end());
        return shown.codes;
    }
    std::vector<QString> AnsweringOk(const std::function<void()>& action) {
        return Answering(QStringLiteral("MessageBoxOKBtn"), action);
    }

    // Opens whatever openPath holds now, so tests also use it to reopen a file they have just
    // saved; openPath must be set. A message box during the open counts as a failure. The
    // assertions end this helper and not the calling test.
    void OpenPlant() {
        ASSERT_TRUE(AnsweringOk([this] { ASSERT_TRUE(window->Projects().Open(*openPath)); }).empty());
    }
    // The title bar's label, which must read as the window title does.
    QString ShownTitle() {
        const QString label = Find("titletext")->GetText();
        EXPECT_EQ(window->windowTitle(), label);
        return label;
    }
    void Click(const char* name) { Find(name)->Notify(QStringLiteral("click")); }
    // Keeps the order of the station list, so comparisons also show that a re-addressed station
    // stays in its place: 3 and 5 become 9 and 5, not 5 and 9.
    std::vector<int32_t> StationAddresses() {
        std::vector<int32_t> addresses;
        for (const auto& entry : context.stationList) addresses.push_back(entry->station);
        return addresses;
    }
    // Opens the station's settings from its icon, types the address, joins and closes; message boxes
    // on the way are answered with OK and their codes returned.
    std::vector<QString> JoinWithAddress(int32_t station, const QString& address) {
        // The dialog opens while the click below is still being handled, so it is worked from a
        // timer that fires during event processing. Shared with the timer's lambda, this flag
        // shows whether the dialog was ever reached.
        bool typed = false;
        QTimer dialogPoll;
        QObject::connect(&dialogPoll, &QTimer::timeout, [&] {
            ui::WindowBase* dialog = FindOpenWindow(QStringLiteral("DeviceManagerWnd"));
            if (typed || dialog == nullptr) return;
            // Set before the controls are touched: joining may raise a message box, and the timer
            // can fire again while that box is up. Without the early flag the address would be
            // typed and joined a second time.
            typed = true;
            ui::PaintManager& manager = dialog->GetPaintManager();
            manager.FindControl(QStringLiteral("CurrentMac"))->SetText(address);
            manager.FindControl(QStringLiteral("CurrentMac"))->Notify(QStringLiteral("textchanged"));
            manager.FindControl(QStringLiteral("JoinNet"))->Notify(QStringLiteral("click"));
            // Closes the settings whether the join was accepted or refused, so the dialog does not
            // stay open after a refusal.
            manager.FindControl(QStringLiteral("CancelOperate"))->Notify(QStringLiteral("click"));
        });
        dialogPoll.start(10);
        // The station must have an icon on the bus, because the result of IconOf is used without a
        // null check.
        std::vector<QString> codes = AnsweringOk(
            [&] { IconOf(station)->FindControl(QStringLiteral("DeviceSettings"))->Notify(QStringLiteral("click")); });
        dialogPoll.stop();
        // Keeps a test that expects no message boxes from passing merely because the dialog never
        // appeared.
        EXPECT_TRUE(typed) << "the station's settings did not open";
        return codes;
    }
    // Goes by the address the icon has now, so once station 3 has become 9, IconOf(3) gives null
    // and IconOf(9) finds the same icon. The scan starts at kFirstStation rather than at index 0
    // of the bus.
    StationIcon* IconOf(int32_t address) {
        NetBus* bus = window->GetNetBus();
        for (int i = NetBus::kFirstStation; i < bus->GetCount(); ++i) {
            if (bus->IconAt(i)->GetStationAddress() == address) return bus->IconAt(i);
        }
        return nullptr;
    }

    std::filesystem::path folder;
    // Empty unless a test sets it, which makes a save behave as if its chooser had been cancelled.
    std::optional<std::filesystem::path> savePath;
    std::optional<std::filesystem::path> openPath;
    // One entry per chooser call, in order: true for a save, false for an open. LeavingTheProject
    // counts the false entries to learn whether opening got as far as asking for a file.
    std::vector<bool> chooserCalls;
    std::vector<QString> texts;
};

// A new address given in the station's settings reaches everything that shows the station: its entry,
// icon, monitor group, the parameter page and the selection, and the project is marked as changed.
TEST_F(ProjectFlow, ReaddressingAStationMovesItEverywhereItShows) {
    OpenPlant();
    // The monitor group, the parameter page and the selection are all set to station 3 first, so
    // that each has an old address to move away from.
    ASSERT_EQ(window->MonitorPage().AddGroup(3), 1);
    window->ParameterArea().LoadStationParameters(*context.stationList.Find(3));
    context.SelectStation(3);
    Settle();

    EXPECT_TRUE(JoinWithAddress(3, QStringLiteral("9")).empty());
    EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{9, 5}));
    EXPECT_NE(IconOf(9), nullptr);
    MonitorNet* monitor = window->GetMonitorNet();
    EXPECT_EQ(monitor->FindGroup(3), nullptr);
    ASSERT_NE(monitor->FindGroup(9), nullptr);
    // Still a single group, so the group of station 3 was moved and not joined by a second one for
    // 9.
    EXPECT_EQ(monitor->Groups().size(), 1u);
    EXPECT_EQ(Find("ParameterList")->GetRegisterAddr(), 9u);
    EXPECT_EQ(Find("paramterArea")->GetRegisterAddr(), 9u);
    EXPECT_TRUE(Find("paramterArea")->GetText().endsWith(QStringLiteral("9")));
    EXPECT_EQ(context.SelectedStation(), 9);
    EXPECT_TRUE(window->Projects().HasUnsavedChanges());

    // Show parameters finds the station under its new address.
    context.SelectStation(9);
    ASSERT_NE(context.SelectedEntry(), nullptr);
    EXPECT_EQ(context.SelectedEntry()->station, 9);
}

TEST_F(ProjectFlow, AnAddressAnotherStationHasIsRefusedWithAMessage) {
    OpenPlant();
    // Address 5 belongs to the second station, so the join must end in exactly one box and leave
    // both the list and the mark untouched.
    const std::vector<QString> codes = JoinWithAddress(3, QStringLiteral("5"));
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0], QStringLiteral("52"));
    EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{3, 5}));
    EXPECT_NE(IconOf(3), nullptr);
    EXPECT_FALSE(window->Projects().HasUnsavedChanges());
}

// The address is kept as text because it goes through the dialog's edit field, which also allows
// input that is no number at all.
struct RefusedAddressCase {
    const char* name;
    const char* typed;
};

class ProjectFlowRefusedAddress : public ProjectFlow, public ::testing::WithParamInterface<RefusedAddressCase> {};

// Re-addressing to something that is not a station (0 is the broadcast every drive executes) is
// refused with the station address message: the station keeps its address everywhere, the project is
// unchanged and a save still holds the old address.
TEST_P(ProjectFlowRefusedAddress, KeepsTheStationAndSaysWhy) {
    OpenPlant();
    const std::vector<QString> codes = JoinWithAddress(3, QString::fromLatin1(GetParam().typed));
    EXPECT_EQ(codes, std::vector<QString>{QString::number(TextId::ID_MSG_STATION_ADDRESS_INVALID)});
    EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{3, 5}));
    EXPECT_NE(IconOf(3), nullptr);
    EXPECT_FALSE(window->Projects().HasUnsavedChanges());
    // Captures the live context and bus as a save would, then formats and parses the result in
    // memory. This shows what a saved project would contain without going through the file
    // chooser.
    ProjectLoader loader(context, window->GetNetBus(), window->Controls(), {});
    ProjectFile::Document saved;
    ASSERT_TRUE(ProjectFile::Parse(ProjectFile::Format(loader.Capture()), ProjectFile::kEnglish, saved));
    std::vector<std::string> savedStations;
    for (const ProjectFile::Step& step : saved.steps) {
        // Steps of other kinds are passed over; addressText is the address as text, hence the
        // comparison with "3" and "5".
        if (step.type == ProjectFile::Step::Type::kStation) savedStations.push_back(step.addressText);
    }
    EXPECT_EQ(savedStations, (std::vector<std::string>{"3", "5"}));
}

// The numbers sit just outside the valid range of 1 to 247: 0 below it, 248 directly above it, and
// 255 as the largest value a byte holds. The name becomes the end of the test's name, so it may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Addresses, ProjectFlowRefusedAddress,
                         ::testing::Values(RefusedAddressCase{"Broadcast", "0"}, RefusedAddressCase{"Reserved", "248"},
                                           RefusedAddressCase{"ByteMax", "255"}, RefusedAddressCase{"Letters", "abc"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The gate every road that makes a station passes (the wizard and the scan's "Add ticked") refuses
// broadcast and reserved addresses itself, with the same message.
TEST_F(ProjectFlow, NoRoadMakesAStationOutsideOneToTwoHundredFortySeven) {
    OpenPlant();
    DeviceDescription inverter;
    inverter.type = "DD300 Inverter";
    inverter.database = "DemoInverter.db";
    const QString invalid = QString::number(TextId::ID_MSG_STATION_ADDRESS_INVALID);
    // These go to AddStation as numbers, without a dialog that could filter them first, so the
    // refusal has to come from AddStation itself. The negative value is tried here as well.
    for (const int32_t address : {0, 248, 255, -1}) {
        SCOPED_TRACE(address);
        // Starts as true so that the false expected below can come only from AddStation's result.
        bool added = true;
        EXPECT_EQ(AnsweringOk([&] { added = window->Projects().AddStation(inverter, address); }),
                  std::vector<QString>{invalid});
        EXPECT_FALSE(added);
    }
    EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{3, 5}));
    EXPECT_FALSE(window->Projects().HasUnsavedChanges());
}

TEST_F(ProjectFlow, ANewProjectIsUntitledAndMarkedOnceItHoldsAStation) {
    EXPECT_EQ(ShownTitle(), QStringLiteral("Untitled \u2014 DriveDesk"));
    EXPECT_FALSE(window->Projects().HasUnsavedChanges());
    DeviceDescription inverter;
    inverter.type = "DD300 Inverter";
    inverter.database = "DemoInverter.db";
    ASSERT_TRUE(window->Projects().AddStation(inverter, 4));
    // The station was added directly on Projects(), so the test refreshes the title itself before
    // it reads the label.
    window->Projects().ShowTitle();
    EXPECT_EQ(ShownTitle(), QStringLiteral("Untitled* \u2014 DriveDesk"));
}

TEST_F(ProjectFlow, OpeningAndSavingNameTheProjectAndClearTheMark) {
    OpenPlant();
    EXPECT_EQ(ShownTitle(), QStringLiteral("plant \u2014 DriveDesk"));
    // A change through the window's own path marks the title at once.
    EXPECT_EQ(AnsweringOk([this] {
                  // The message carries the icon's pointer as an integer in its last argument. The
                  // icon is looked up when the action runs, and station 3 must still be on the bus
                  // at that point.
                  window->SendMessage(MainFrameWnd::kMsgRemoveDevice, 0, reinterpret_cast<qintptr>(IconOf(3)));
              }),
              std::vector<QString>{QString::number(kRemoveStationCode)});
    EXPECT_EQ(ShownTitle(), QStringLiteral("plant* \u2014 DriveDesk"));
    // Saved under a typed name without extension: the file gets it, the title drops it.
    savePath = folder / "line two";
    EXPECT_TRUE(AnsweringOk([this] { Click("SaveProject"); }).empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "line two.RZMProj"));
    EXPECT_EQ(ShownTitle(), QStringLiteral("line two \u2014 DriveDesk"));
}

// Reads in binary mode so that line endings and non-UTF-8 bytes arrive unchanged. A file that
// cannot be opened gives an empty string.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), {}};
}

// A device type written in the older single-byte Chinese encoding (GBK bytes, not UTF-8) is saved as it
// was read, so the project opens again with the same type and its parameter files still match it.
TEST_F(ProjectFlow, ASingleByteDeviceTypeIsSavedByteForByte) {
    const std::string gbkType = "\xB1\xE4\xC6\xB5\xC6\xF7 DD300";  // "frequency inverter" in GBK
    std::string plant = kPlant;
    // Replaces the first match, which is the type of station 3; station 5 keeps its plain type and
    // serves as the control at the end. The count is the length of the old text, since the new one
    // is of a different length.
    plant.replace(plant.find("DD300 Inverter"), std::string("DD300 Inverter").size(), gbkType);
    // Rewrites the file from SetUp, so it has to happen before OpenPlant.
    std::ofstream(*openPath, std::ios::binary | std::ios::trunc) << plant;
    OpenPlant();
    ASSERT_NE(context.stationList.Find(3), nullptr);
    ASSERT_EQ(context.stationList.Find(3)->description.type, gbkType);

    savePath = folder / "saved.RZMProj";
    EXPECT_TRUE(AnsweringOk([this] { Click("SaveProject"); }).empty());
    const std::string saved = ReadBytes(*savePath);
    EXPECT_NE(saved.find("Type=\"" + gbkType + "\""), std::string::npos) << saved;
    // These three bytes are the UTF-8 form of U+FFFD, the character a decoder puts in place of
    // bytes it cannot read. Finding them would mean that the type went through a Unicode string on
    // its way and lost its original bytes.
    EXPECT_EQ(saved.find("\xEF\xBF\xBD"), std::string::npos) << "the type was saved with replacement characters";

    // The second open reads the file just saved, so the type is checked over the full round trip
    // of open, save and open.
    openPath = savePath;
    OpenPlant();
    ASSERT_NE(context.stationList.Find(3), nullptr);
    EXPECT_EQ(context.stationList.Find(3)->description.type, gbkType);
    EXPECT_EQ(context.stationList.Find(5)->description.type, "DD300 Inverter");
}

// With no language selected the program runs in English; a project saved then opens again.
TEST_F(ProjectFlow, AProjectSavedWithNoLanguageSelectedOpensAgain) {
    // Set before the first open, so loading as well as saving runs without a selected language.
    context.language = LanguageTable::kLanguageUnset;
    OpenPlant();
    savePath = folder / "unset.RZMProj";
    EXPECT_TRUE(AnsweringOk([this] { Click("SaveProject"); }).empty());
    const std::string saved = ReadBytes(*savePath);
    // A Project tag with nothing but blanks in it would have lost its attributes, such as the
    // LanguageType that the plant file carries.
    EXPECT_EQ(saved.find("<Project  >"), std::string::npos) << saved;

    openPath = savePath;
    OpenPlant();
    EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{3, 5}));
}

// The change is a function working on the live context and window; marks says whether the project
// must count as changed afterwards.
struct ChangeCase {
    const char* name;
    std::function<void(ApplicationContext&, MainFrameWnd&)> change;
    bool marks;
};

class ProjectChange : public ProjectFlow, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ProjectChange, MarksTheTitleUntilSaved) {
    OpenPlant();
    ASSERT_FALSE(window->Projects().HasUnsavedChanges());
    // Most of these changes go straight to the context, so the test asks Projects() for its state
    // and title and does not read the label yet. The label is compared after the save.
    GetParam().change(context, *window);
    EXPECT_EQ(window->Projects().HasUnsavedChanges(), GetParam().marks);
    EXPECT_EQ(window->Projects().Title(),
              GetParam().marks ? QStringLiteral("plant* \u2014 DriveDesk") : QStringLiteral("plant \u2014 DriveDesk"));
    // Saves over the very file that was opened, so the title must come back to plain "plant", and
    // no message box may appear on the way.
    savePath = folder / "plant.RZMProj";
    EXPECT_TRUE(AnsweringOk([this] { Click("SaveProject"); }).empty());
    EXPECT_FALSE(window->Projects().HasUnsavedChanges());
    EXPECT_EQ(ShownTitle(), QStringLiteral("plant \u2014 DriveDesk"));
}

// At(1) is station 5, which moves to the free address 9. The last case is the counterpart to the
// others: it does something visible in the window and must leave the mark off.
INSTANTIATE_TEST_SUITE_P(
    Changes, ProjectChange,
    ::testing::Values(
        ChangeCase{"StationReaddressed",
                   [](ApplicationContext& context, MainFrameWnd&) { context.stationList.At(1)->SetStation(9); },
                   true},
        ChangeCase{"MonitorGroupAdded",
                   [](ApplicationContext&, MainFrameWnd& window) { window.StationCommands().addMonitorStationOnce(5); },
                   true},
        ChangeCase{"LinkSettingsConfirmed",
                   [](ApplicationContext& context, MainFrameWnd&) {
                       CommunicationSettings changed = context.linkSettings.Records();
                       // Picks a rate that is sure to differ from the current one: 38400 turns
                       // into 19200, and anything else, say 9600, turns into 38400. A fixed value
                       // could equal the present setting and then change nothing.
                       changed.serial.baudRate = changed.serial.baudRate == 38400 ? 19200 : 38400;
                       // The link type passed is the one SetUp chose, so the serial settings are
                       // the sole difference.
                       context.linkSettings.Confirm(changed, CommContext::kSerialLink);
                   },
                   true},
        ChangeCase{"LinkTypeChanged",
                   [](ApplicationContext& context, MainFrameWnd&) { context.linkType = CommContext::kCanLink; },
                   true},
        // Looking at a station or a page is no change to the project.
        ChangeCase{"StationSelectedAndPageShown",
                   [](ApplicationContext& context, MainFrameWnd& window) {
                       context.SelectStation(5);
                       window.ShowPage(main_window::kMonitorPageIndex);
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// How the "Save changes?" box is answered: OK (the save then goes through or its file chooser is
// cancelled), "Don't save", or back to the window by Cancel, Esc or the window system's close.
enum class Answer { kSave, kSaveCancelled, kDontSave, kBackByCancel, kBackByEsc, kBackBySystemClose };

// A cancelled save is not among these: there the box was answered with OK, and it is the file
// chooser that stops the command.
bool GoesBack(Answer answer) {
    return answer == Answer::kBackByCancel || answer == Answer::kBackByEsc || answer == Answer::kBackBySystemClose;
}

// kSave and kSaveCancelled press the same OK button; what sets them apart is whether savePath
// holds a path. Esc and the system close act on the box itself without any of its buttons.
void AnswerBox(ui::WindowBase* box, Answer answer) {
    if (answer == Answer::kBackByEsc) {
        QTest::keyClick(box, Qt::Key_Escape);
    } else if (answer == Answer::kBackBySystemClose) {
        box->SendMessage(ui::Msg::kSysCommand, ui::SysCommand::kClose);
    } else {
        const QString button = answer == Answer::kDontSave       ? QStringLiteral("MessageBoxDiscardBtn")
                               : answer == Answer::kBackByCancel ? QStringLiteral("MessageBoxCancelBtn")
                                                                 : QStringLiteral("MessageBoxOKBtn");
        ClickControl(box->GetPaintManager().FindControl(button));
    }
}

struct LeaveCase {
    const char* name;
    const char* command;  // a button, or "system close" for the window system's close request
    Answer answer;
};

class LeavingTheProject : public ProjectFlow, public ::testing::WithParamInterface<LeaveCase> {
protected:
    // Runs the command, closing the new-project wizard should it open; true when the command went on.
    bool RunCommand(const LeaveCase& c) {
        bool wizardOpened = false;
        // The wizard opens while the command is being handled, so a timer looks for it and cancels
        // it. Cancelling leaves the open project as it was, which lets the same command run again
        // in the same test.
        QTimer closeWizard;
        QObject::connect(&closeWizard, &QTimer::timeout, [&wizardOpened] {
            ui::WindowBase* wizard = FindOpenWindow(QStringLiteral("NewProject"));
            if (wizard == nullptr) return;
            wizardOpened = true;
            ClickControl(wizard->GetPaintManager().FindControl(QStringLiteral("CancelNewProject")));
        });
        closeWizard.start(10);
        const Answer answer = c.answer;
        boxes = AnsweringBoxesWith(
                    [&] {
                        // Compared as std::string, since comparing two char pointers would compare
                        // addresses and not the text.
                        if (std::string(c.command) == "system close") {
                            window->SendMessage(ui::Msg::kSysCommand, ui::SysCommand::kClose);
                        } else {
                            Click(c.command);
                        }
                    },
                    [answer](ui::WindowBase* box) { AnswerBox(box, answer); })
                    .codes;
        closeWizard.stop();
        const std::string command = c.command;
        // Each command leaves its own trace of having gone on: opening asks the chooser for a file
        // to open, a new project shows the wizard, and the others quit exactly once with code 0.
        // Chooser calls for saving are not counted, so a save before the open does not look like
        // the open itself. quitCodes and chooserCalls keep growing, so they must be cleared
        // between two runs.
        if (command == "LoadProject") return std::count(chooserCalls.begin(), chooserCalls.end(), false) > 0;
        if (command == "NewProject") return wizardOpened;
        return quitCodes == std::vector<int>{0};
    }

    // Codes of the boxes shown in the latest RunCommand; each run replaces them.
    std::vector<QString> boxes;
};

TEST_P(LeavingTheProject, AsksToSaveOnlyWhenThereAreChanges) {
    const LeaveCase& c = GetParam();
    OpenPlant();
    // The save path is offered even when the answer is not to save, so a kept.RZMProj that appears
    // then would reveal an unwanted save.
    savePath = c.answer == Answer::kSaveCancelled ? std::nullopt : std::optional(folder / "kept.RZMProj");

    // Nothing changed: nothing to ask.
    EXPECT_TRUE(RunCommand(c));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "kept.RZMProj"));
    // Without this the first run's quit or open would still be on record: a second quit would give
    // two codes instead of one, and a stopped open would seem to have gone on.
    quitCodes.clear();
    chooserCalls.clear();

    // At(0) is station 3, also after the first run of LoadProject, which has opened the same file
    // again. Its new address 7 is the unsaved change that the box must ask about.
    context.stationList.At(0)->SetStation(7);
    const bool wentOn = RunCommand(c);
    EXPECT_EQ(boxes, std::vector<QString>{QString::number(kSaveChangesCode)});
    // Saving first and then going on, or going on without saving; a save that did not happen stops it,
    // and going back keeps the window with every change.
    EXPECT_EQ(wentOn, c.answer != Answer::kSaveCancelled && !GoesBack(c.answer));
    EXPECT_EQ(std::filesystem::exists(folder / "kept.RZMProj"), c.answer == Answer::kSave);
    // The addresses are checked just for the ways back, as going on can replace the project:
    // opening without saving loads the file again, with 3 and 5.
    if (GoesBack(c.answer)) {
        EXPECT_TRUE(quitCodes.empty());
        EXPECT_EQ(StationAddresses(), (std::vector<int32_t>{7, 5}));
        EXPECT_TRUE(window->Projects().HasUnsavedChanges());
    }
}

// A command that RunCommand does not know by name is judged by quitCodes, so a case for a new
// command that does not quit needs its own branch there.
INSTANTIATE_TEST_SUITE_P(
    Commands, LeavingTheProject,
    ::testing::Values(LeaveCase{"ExitSaves", "ExitApp", Answer::kSave},
                      LeaveCase{"ExitStopsWhenTheSaveIsCancelled", "ExitApp", Answer::kSaveCancelled},
                      LeaveCase{"ExitWithoutSaving", "ExitApp", Answer::kDontSave},
                      LeaveCase{"QuitSaves", "quitbtn", Answer::kSave},
                      LeaveCase{"QuitStopsWhenTheSaveIsCancelled", "quitbtn", Answer::kSaveCancelled},
                      LeaveCase{"CloseButtonWithoutSaving", "closebtn", Answer::kDontSave},
                      LeaveCase{"CloseButtonStopsWhenTheSaveIsCancelled", "closebtn", Answer::kSaveCancelled},
                      LeaveCase{"SystemCloseSaves", "system close", Answer::kSave},
                      LeaveCase{"SystemCloseStopsWhenTheSaveIsCancelled", "system close", Answer::kSaveCancelled},
                      LeaveCase{"OpenSaves", "LoadProject", Answer::kSave},
                      LeaveCase{"OpenStopsWhenTheSaveIsCancelled", "LoadProject", Answer::kSaveCancelled},
                      LeaveCase{"OpenWithoutSaving", "LoadProject", Answer::kDontSave},
                      LeaveCase{"NewSaves", "NewProject", Answer::kSave},
                      LeaveCase{"NewStopsWhenTheSaveIsCancelled", "NewProject", Answer::kSaveCancelled},
                      LeaveCase{"NewWithoutSaving", "NewProject", Answer::kDontSave},
                      LeaveCase{"ExitCancelledKeepsEverything", "ExitApp", Answer::kBackByCancel},
                      LeaveCase{"ExitEscKeepsEverything", "ExitApp", Answer::kBackByEsc},
                      LeaveCase{"ExitBoxSystemCloseKeepsEverything", "ExitApp", Answer::kBackBySystemClose},
                      LeaveCase{"CloseButtonCancelledKeepsEverything", "closebtn", Answer::kBackByCancel},
                      LeaveCase{"SystemCloseEscKeepsEverything", "system close", Answer::kBackByEsc},
                      LeaveCase{"OpenCancelledKeepsEverything", "LoadProject", Answer::kBackByCancel},
                      LeaveCase{"NewEscKeepsEverything", "NewProject", Answer::kBackByEsc}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectFlow, RemovingAStationAsksFirstNamingItsAddress) {
    OpenPlant();
    struct Step {
        QString button;
        std::vector<int32_t> left;
    };
    // Cancel has to come first: both steps use the same window, and after OK station 5 is gone and
    // its icon can no longer be sent.
    for (const Step& step : {Step{QStringLiteral("MessageBoxCancelBtn"), {3, 5}},
                             Step{QStringLiteral("MessageBoxOKBtn"), {3}}}) {
        // Texts from the previous step would otherwise be counted in the size check below.
        texts.clear();
        EXPECT_EQ(Answering(step.button,
                            [this] {
                                window->SendMessage(MainFrameWnd::kMsgRemoveDevice, 0,
                                                    reinterpret_cast<qintptr>(IconOf(5)));
                            }),
                  std::vector<QString>{QString::number(kRemoveStationCode)});
        ASSERT_EQ(texts.size(), 1u);
        // The address has taken the place of %1 in the text "Remove station %1?" that ProjectTexts
        // supplies.
        EXPECT_EQ(texts[0], QStringLiteral("Remove station 5?"));
        EXPECT_EQ(StationAddresses(), step.left);
        // Two stations left means that the removal was cancelled, so the icon must still be there;
        // with one left it must be gone.
        EXPECT_EQ(IconOf(5) != nullptr, step.left.size() == 2);
    }
}

TEST_F(ProjectFlow, StationCommandsBringTheirPageToTheFront) {
    // The bus page comes last because the tab checks after the loop expect it to be the one in
    // front.
    for (int page : {main_window::kParameterPageIndex, main_window::kMonitorPageIndex, main_window::kBusPageIndex}) {
        window->StationCommands().showPage(page);
        EXPECT_EQ(window->ShownPage(), page);
    }
    // The tab of the page shown is the one selected.
    EXPECT_TRUE(dynamic_cast<ui::Option*>(Find("hallswitch"))->IsSelected());
    EXPECT_FALSE(dynamic_cast<ui::Option*>(Find("MonitorArea"))->IsSelected());
}

// The typed name is what the chooser returns, and written is the file that must then exist for the
// given export button.
struct WaveExportCase {
    const char* name;
    const char* button;
    const char* typed;
    const char* written;
};

class WaveformExport : public ProjectFlow, public ::testing::WithParamInterface<WaveExportCase> {};

TEST_P(WaveformExport, AddsTheFormatsExtensionOnlyWhenNoneWasTyped) {
    auto* area = dynamic_cast<ui::Container*>(Find("WaveArea"));
    ASSERT_NE(area, nullptr);
    WaveformChannels channels;
    // Gives each channel a few points so that there is a drawn curve to export.
    for (auto& channel : channels) channel = {1, 2, 3};
    DrawWaveform(*area, channels, WaveformTexts::ForLanguage(LanguageTable::kEnglish));
    QTemporaryDir out;
    // The chooser refers to the local directory object, so it is usable only while this test body
    // runs.
    window->MonitorPage().SetFileChooser([&](const QString&) { return out.filePath(GetParam().typed); });
    ASSERT_TRUE(AnsweringOk([this] { Click(GetParam().button); }).empty());
    EXPECT_TRUE(QFile::exists(out.filePath(GetParam().written))) << GetParam().written;
    // A single file rules out a doubled extension such as "run.csv.csv" as well as a second file
    // beside the expected one.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 1);
}

// In the last case the CSV button is used with "run.txt": the typed extension stays although it is
// not the format's own.
INSTANTIATE_TEST_SUITE_P(Names, WaveformExport,
                         ::testing::Values(WaveExportCase{"CsvWithout", "ExportWaveCsv", "run", "run.csv"},
                                           WaveExportCase{"CsvTyped", "ExportWaveCsv", "run.csv", "run.csv"},
                                           WaveExportCase{"PngWithout", "ExportWavePng", "run", "run.png"},
                                           WaveExportCase{"OtherTypedKept", "ExportWaveCsv", "run.txt", "run.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The exit commands say in both languages what each does, and the two differ.
TEST(ExitTooltips, SayWhatEachExitCommandDoes) {
    for (const char* language : {"EN", "CN"}) {
        std::map<QString, QString> tips;
        for (const char* file : {"MainWindow.xml", "SysMenu.xml"}) {
            // The first placeholder is the language folder and the second the file, giving for
            // example "EN/MainWindow.xml" below the skin directory.
            QFile skin(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/%1/%2").arg(language, file));
            ASSERT_TRUE(skin.open(QIODevice::ReadOnly)) << skin.fileName().toStdString();
            QXmlStreamReader xml(&skin);
            // atEnd also turns true after a parse error, so a malformed skin ends the loop; an
            // element not reached by then shows up in the count below.
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement) continue;
                const QString name = xml.attributes().value(QStringLiteral("name")).toString();
                if (name == QLatin1String("ExitApp") || name == QLatin1String("quitbtn") ||
                    name == QLatin1String("MenuQuit")) {
                    tips[name] = xml.attributes().value(QStringLiteral("tooltip")).toString();
                }
            }
        }
        SCOPED_TRACE(language);
        // Must stay fatal and come before the lookups below, because operator[] on a map would add
        // a missing name with an empty tooltip.
        ASSERT_EQ(tips.size(), 3u);
        for (const auto& [name, tip] : tips) EXPECT_FALSE(tip.isEmpty()) << name.toStdString();
        EXPECT_NE(tips["ExitApp"], tips["quitbtn"]);
        // The menu's quit entry and the quit button carry the same tooltip, so a change to one
        // text has to be made in both skin files.
        EXPECT_EQ(tips["MenuQuit"], tips["quitbtn"]);
    }
}

}  // namespace
