/*
 * Runs the link settings dialog against a temporary settings folder, with its questions and
 * reports answered by callbacks. StartSession plays the program's start by reading the saved
 * defaults into active and applying them to context, and Open then builds the dialog over both. OK
 * is expected to change the records in force, the cards and timing in context, and the saved file,
 * while Cancel must leave them alone. Tests that call Close, StartSession and Open again show what
 * survives from one session to the next. A project can carry settings of its own for a link type,
 * and the dialog must show those and name their source.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "TestApplication.h"
#include "comm/ActiveLinkSettings.h"
#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "comm/RZM_CanlinkCard.h"
#include "dialogs/NetSettingWnd.h"
#include "files/CommunicationConfigFile.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/Option.h"
#include "ui/WindowMessages.h"

namespace {

// Ports 3 and 5 exist on this "machine"; the map reads them once, before the first listing.
const bool kPortsMapped = [] {
    // The last argument replaces a value the environment may already hold, so the port list does
    // not depend on the settings of the user who runs the tests. The lambda returns a value only
    // so that these calls can run as part of a constant's initialisation, ahead of the tests.
    setenv("DRIVEDESK_COM3", "/dev/null", 1);
    setenv("DRIVEDESK_COM5", "/dev/zero", 1);
    return true;
}();

// Holds what the dialog works on as members, so that it outlives the dialog deleted in TearDown. A
// test calls StartSession if it needs the saved or skin defaults and then Open; one that opens
// straight away gets whatever it has put into active and context itself.
class NetSettingDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kPortsMapped);
        TestApplication();
        ui::PaintManager::SetResourcePath(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/EN"));
        // Naming the folder after the test keeps tests from seeing each other's saved files. In a
        // parameterised test the name contains a slash, as in
        // AreReportedKeptAndTheDefaultsShown/Empty, so the folder is nested and needs
        // create_directories.
        folder = std::filesystem::temp_directory_path() /
                 ("drivedesk-netsetting-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an earlier run may have left if it ended before TearDown; a leftover saved
        // file would otherwise be read as the user's defaults.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        delete dialog;
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path SavedFile() const { return folder / "drivedesk" / "CommunicationConfigure.xml"; }
    // The defaults as start-up reads them: the user's file, else the copy in the skin folder.
    void StartSession() {
        // Starting from a new object means that a setting from the last session can come back only
        // through the files. The context is not renewed, so its link type carries over unless a
        // test sets it.
        active = ActiveLinkSettings();
        active.UseSavedDefaults(
            ReadSavedDefaults(SavedFile(), DRIVEDESK_BIN_SKIN_DIR "/EN/CommunicationConfigure.xml"));
        active.ApplyTo(context);
    }
    void Open() {
        NetSettingTargets targets{context,
                                  active,
                                  SavedFile(),
                                  [this](int code) {
                                      // Records which question was asked and replies at once with
                                      // the answer the test has chosen, so no message box waits
                                      // for a user.
                                      questions.push_back(code);
                                      return answer;
                                  },
                                  [](int id) { return QStringLiteral("text %1").arg(id); },
                                  [this](const QString& text) { reports.push_back(text); }};
        // Points the search for adapter names into the test's own folder, so adapters plugged into
        // the real machine cannot change the port texts. The folder is absent unless a test
        // creates it.
        targets.serialByIdFolder = folder / "serial" / "by-id";
        dialog = new NetSettingWnd(targets);
        dialog->Create(nullptr, QStringLiteral("DeviceManagerWnd"), ui::WindowStyle::kDialog, 0, 0, 0, 350,
                       500);
        dialog->ShowWindow(true);
        Settle();
    }
    template <typename T = ui::Control>
    T* Find(const char* name) {
        // Gives null when no control has the name or when it is of another type than T.
        return dynamic_cast<T*>(dialog->GetPaintManager().FindControl(name));
    }
    void Click(const char* name) { Find(name)->Notify(QStringLiteral("click")); }
    void Close() {
        delete dialog;
        dialog = nullptr;
    }
    bool SavedFileExists() const { return std::filesystem::exists(SavedFile()); }
    // The index of the selected entry, not its value: in the baud rate list 3 is 9600, 4 is 19200,
    // 6 is 57600 and 7 is 115200. It is -1 when nothing is selected.
    int Selected(const char* combo) { return Find<ui::ComboBox>(combo)->GetCurSel(); }

    LinkStack context;
    ActiveLinkSettings active;
    std::filesystem::path folder;
    NetSettingWnd* dialog = nullptr;
    std::vector<int> questions;
    std::vector<QString> reports;
    // 2 lets the dialog go ahead and 3 refuses; SwitchingTheLinkTypeAsksFirst uses both.
    int answer = 2;
};

TEST_F(NetSettingDialog, SerialLinkSelectsThePortInForceOrTheFirstListed) {
    // Port 7 is not on the machine: the first listed port is selected.
    for (const auto& [portInForce, expected] :
         {std::pair{5, "COM5 "}, std::pair{3, "COM3 "}, std::pair{7, ""}}) {
        CommunicationSettings settings;
        settings.serial.port = portInForce;
        active.UseSavedDefaults(settings);
        Open();
        auto* ports = Find<ui::ComboBox>("Combo_SelectedCom");
        // An empty expected text marks the port that is not on the machine, which is checked by
        // its index. The others are checked by how the entry begins; the space after the number
        // keeps COM5 from matching an entry such as COM50.
        if (*expected == '\0') {
            EXPECT_EQ(ports->GetCurSel(), 0);
        } else {
            EXPECT_TRUE(ports->GetText().startsWith(expected))
                << portInForce << " " << ports->GetText().toStdString();
        }
        EXPECT_EQ(Find<ui::Option>("CommonSetting")->IsSelected(), true);
        delete dialog;
        dialog = nullptr;
    }
}

TEST_F(NetSettingDialog, PortEntriesShowPathAndAdapterNameAndOkKeepsTheNumber) {
    // The adapter on port 3 is known to the system by its by-id link; the device on port 5 is not.
    std::filesystem::create_directories(folder / "serial" / "by-id");
    // The link leads to /dev/null, the same device that port 3 is mapped to, and that is how the
    // adapter's name finds its port. The entry shows the middle of the link's name: the leading
    // usb-, the part after the last underscore and the interface ending are left out, and
    // underscores become spaces.
    std::filesystem::create_symlink("/dev/null",
                                    folder / "serial" / "by-id" / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    CommunicationSettings settings;
    settings.serial.port = 5;
    active.UseSavedDefaults(settings);
    Open();
    auto* ports = Find<ui::ComboBox>("Combo_SelectedCom");
    QStringList texts;
    for (int i = 0; i < ports->GetCount(); ++i) texts << ports->GetItemAt(i)->GetText();
    // Port 5 has no link in the by-id folder, so its entry ends after the device path.
    EXPECT_EQ(ports->GetText(), "COM5  /dev/zero") << texts.join('|').toStdString();
    // The entry is looked up by its full text, so its position in the list does not matter; a
    // result of -1 means that the text was put together differently.
    const int adapterEntry = texts.indexOf("COM3  /dev/null  FTDI FT232R USB UART");
    ASSERT_GE(adapterEntry, 0) << texts.join('|').toStdString();

    ports->SelectItem(adapterEntry, true);
    Click("Config_YES");
    // The longer entry text must not get in the way of the number: port 3 has to reach the records
    // and the card, and the file stores just COM3 without path or adapter name.
    EXPECT_EQ(active.Records().serial.port, 3);
    EXPECT_EQ(context.serialCard->GetPort(), 3);
    LinkSettingsForm saved;
    ASSERT_TRUE(ReadCommunicationConfiguration(SavedFile(), saved));
    EXPECT_EQ(saved.portText, "COM3");
}

TEST_F(NetSettingDialog, ShowsTheSettingsInForceAndOkSavesThemAsTheDefaults) {
    StartSession();
    Open();
    // Nothing saved yet: the skin copy gives 9600 and the USBCAN_2E_U adapter.
    EXPECT_EQ(Selected("Combo_selectedBaudRate"), 3);
    EXPECT_EQ(Selected("Combo_CanlinkSelectedCom"), 2);
    // Entry 7 is 115200. The checks below follow it from the records in force to the defaults, the
    // card and the saved file, and the timeout of 320 into the timing the link uses.
    Find<ui::ComboBox>("Combo_selectedBaudRate")->SelectItem(7, true);
    Find("Edit_CommTimeout")->SetText("320");
    Click("Config_YES");
    ASSERT_TRUE(SavedFileExists());
    EXPECT_EQ(active.Records().serial.baudRate, 115200);
    // With no project open, OK changes the defaults along with the records in force.
    EXPECT_EQ(active.Defaults().serial.baudRate, 115200);
    EXPECT_EQ(context.serialCard->GetBaudRate(), 115200);
    EXPECT_EQ(context.timing.communicationTimeout, 320);
    Close();

    // The next session starts from the saved defaults and shows them.
    StartSession();
    Open();
    EXPECT_EQ(Selected("Combo_selectedBaudRate"), 7);
    EXPECT_EQ(Find("Edit_CommTimeout")->GetText(), "320");
    EXPECT_EQ(context.serialCard->GetBaudRate(), 115200);
}

TEST_F(NetSettingDialog, ShowsTheProjectsSettingsRatherThanTheSavedFile) {
    StartSession();
    Open();
    Find<ui::ComboBox>("Combo_selectedBaudRate")->SelectItem(4, true);  // 19200 saved as the default
    Click("Config_YES");
    Close();

    StartSession();
    // The project's settings differ from the saved 19200, so the 9600 shown later can only come
    // from the project. Two stop bits are entry 1 of their list.
    CommunicationSettings carried = active.Defaults();
    carried.serial.baudRate = 9600;
    carried.serial.stopBits = 2;
    carried.can.baudRateK = 80;  // a rate the list lacks
    // The project is opened before its settings are taken, one link type at a time.
    active.OpenProject();
    active.TakeFromProject(CommParts::kSerialLink, carried);
    active.TakeFromProject(CommParts::kCanLink, carried);
    Open();
    EXPECT_EQ(Selected("Combo_selectedBaudRate"), 3);
    EXPECT_EQ(Selected("Combo_StopBit"), 1);
    // Nothing is selected rather than a rate that is not in force.
    EXPECT_EQ(Selected("Combo_CanlinkselectedBaudRate"), -1);
}

// The check box for drives that refuse block reads starts unticked; ticked and confirmed, the link reads
// one code per request, and the saved defaults keep it for the next session.
TEST_F(NetSettingDialog, OneRequestPerCodeIsOffByDefaultAndOkKeepsItInForceAndSaved) {
    StartSession();
    Open();
    auto* check = Find<ui::CheckBox>("Check_OneRequestPerCode");
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->GetCheck());
    EXPECT_FALSE(context.timing.oneRequestPerCode);
    check->SetCheck(true);
    Click("Config_YES");
    EXPECT_TRUE(active.Records().serial.oneRequestPerCode);
    EXPECT_TRUE(context.timing.oneRequestPerCode);
    Close();

    StartSession();
    // Checked before the dialog opens: starting the session alone must bring the saved choice into
    // the link's timing.
    EXPECT_TRUE(context.timing.oneRequestPerCode);
    Open();
    check = Find<ui::CheckBox>("Check_OneRequestPerCode");
    EXPECT_TRUE(check->GetCheck());
    // The second round takes the tick away again, which shows that an unticked box is saved as
    // well and does not leave the earlier true in the file.
    check->SetCheck(false);
    Click("Config_YES");
    EXPECT_FALSE(context.timing.oneRequestPerCode);
    Close();
    StartSession();
    EXPECT_FALSE(active.Records().serial.oneRequestPerCode);
}

struct UnreadableSettingsCase {
    const char* name;
    // A string rather than a character pointer, because one text contains zero bytes and another
    // is built at run time.
    std::string text;
};

class UnreadableSavedSettings : public NetSettingDialog,
                                public ::testing::WithParamInterface<UnreadableSettingsCase> {};

// The user is told, the file stays as it was until the user confirms, and the defaults are shown.
TEST_P(UnreadableSavedSettings, AreReportedKeptAndTheDefaultsShown) {
    std::filesystem::create_directories(SavedFile().parent_path());
    // Written in binary mode so that the bytes on disk are exactly those of the case, which the
    // comparison at the end depends on.
    std::ofstream(SavedFile(), std::ios::binary) << GetParam().text;
    StartSession();
    Open();
    // Reports reach the test only through the callback handed to the dialog, so a failure met
    // while the session started has to be kept until the dialog opens, and is then told once.
    ASSERT_EQ(reports.size(), 1u);
    // The text callback turns number 36 into "text 36", so this checks which message was chosen
    // without depending on its wording. The file's path has to follow so that the user knows which
    // file is meant.
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("text 36\n"))) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains(QString::fromStdString(SavedFile().string())))
        << reports[0].toStdString();
    // The Truncated and WrongRoot texts name 1200 baud and 6 data bits. Seeing 9600 and 8 here
    // shows that nothing was taken over from a file that could be read only in part.
    EXPECT_EQ(Selected("Combo_selectedBaudRate"), 3);  // 9600
    EXPECT_EQ(Selected("Combo_Parity"), 0);            // none
    EXPECT_EQ(Selected("Combo_DataBit"), 2);           // 8
    EXPECT_EQ(Selected("Combo_StopBit"), 0);           // 1
    EXPECT_EQ(Find("Edit_CommTimeout")->GetText(), "500");
    Click("Config_Cancel");
    std::ifstream stream(SavedFile(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), GetParam().text);
}

// The Utf16 text needs its length of 14, two bytes of byte order mark and six characters of two
// bytes, since a plain literal would end at the first zero byte. OverFourMebibytes is well formed,
// so only its size can make it unreadable: the filler alone is kMaxFileBytes long and the tags
// around it take it past that.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableSavedSettings,
    ::testing::Values(UnreadableSettingsCase{"Garbage", "\x01\x02 not settings"},
                      UnreadableSettingsCase{"Empty", ""},
                      UnreadableSettingsCase{
                          "Truncated",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CommunicationConfigure>\r\n"
                          "<SerialPort Com=\"COM1\" BaudRate=\"1200\" Databit=\"6\""},
                      UnreadableSettingsCase{"Utf16", std::string("\xFF\xFE<\0C\0o\0m\0/\0>\0", 14)},
                      UnreadableSettingsCase{
                          "WrongRoot", "<Settings><SerialPort BaudRate=\"1200\" Databit=\"6\" /></Settings>"},
                      UnreadableSettingsCase{"OverFourMebibytes", "<CommunicationConfigure><!--" +
                                                                      std::string(kMaxFileBytes, 'x') +
                                                                      "--></CommunicationConfigure>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Values out of range are moved to the nearest end and do not make the file unreadable: 2147483647
// becomes 10000, a frame timeout of 0 becomes 1, 99 resends become 10 and a CAN timeout of -3
// becomes 50. The baud rate beside them is still taken as written.
TEST_F(NetSettingDialog, ReadableSettingsAreNotReportedAndHugeTimingsAreHeldToTheirRange) {
    std::filesystem::create_directories(SavedFile().parent_path());
    std::ofstream(SavedFile(), std::ios::binary)
        << "<CommunicationConfigure><SerialPort BaudRate=\"19200\" CommunicationTimeout=\"2147483647\" "
           "FrameTimeout=\"0\" ResendCount=\"99\" /><CanBus CommunicationTimeout=\"-3\" "
           "/></CommunicationConfigure>";
    StartSession();
    Open();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(Selected("Combo_selectedBaudRate"), 4);
    EXPECT_EQ(Find("Edit_CommTimeout")->GetText(), "10000");
    EXPECT_EQ(Find("Edit_CommWaitTime")->GetText(), "1");
    EXPECT_EQ(Find("Edit_ReSendCount")->GetText(), "10");
    EXPECT_EQ(Find("Edit_CanlinkCommTimeout")->GetText(), "50");
}

TEST_F(NetSettingDialog, OkWritesThroughALinkToItsTarget) {
    const auto target = folder / "dotfiles" / "CommunicationConfigure.xml";
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::create_directories(SavedFile().parent_path());
    std::ofstream(target, std::ios::binary)
        << "<CommunicationConfigure><SerialPort BaudRate=\"19200\" /></CommunicationConfigure>";
    std::filesystem::create_symlink(target, SavedFile());
    StartSession();
    Open();
    EXPECT_TRUE(reports.empty());
    Find<ui::ComboBox>("Combo_selectedBaudRate")->SelectItem(6, true);  // 57600
    Click("Config_YES");
    // Saving by putting a new file at the link's own path would leave a plain file here and the
    // old settings in the target. So the link must still be one, and the new rate is read from the
    // target itself.
    EXPECT_TRUE(std::filesystem::is_symlink(SavedFile()));
    LinkSettingsForm form;
    ASSERT_TRUE(ReadCommunicationConfiguration(target, form));
    EXPECT_EQ(form.baudRateIndex, 6);
}

TEST_F(NetSettingDialog, OkPutsTheSettingsInForceAndSaysWhyTheyWereNotSaved) {
    // A file where the settings folder should be: nothing can be written there.
    std::ofstream(SavedFile().parent_path(), std::ios::binary) << "not a folder";
    StartSession();
    Open();
    // Opening may already have reported that the settings could not be read through the same path;
    // only what OK reports is counted below.
    reports.clear();
    Find<ui::ComboBox>("Combo_selectedBaudRate")->SelectItem(7, true);
    Click("Config_YES");
    // A failed save does not hold the settings back: they are in force for this session even
    // though the next one will not find them.
    EXPECT_EQ(active.Records().serial.baudRate, 115200);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].contains(QString::fromStdString(SavedFile().string()))) << reports[0].toStdString();
    // ENOTDIR is the system's error when a part of the path that should be a folder is a plain
    // file. The user gets that reason along with the path.
    EXPECT_TRUE(reports[0].contains(QString::fromStdString(std::strerror(ENOTDIR)))) << reports[0].toStdString();
}

// Changes one entry in several lists and on both the serial and the CAN page before cancelling,
// then checks the file, the records and both cards. The expected values are the ones the session
// started with.
TEST_F(NetSettingDialog, CancelChangesNothing) {
    StartSession();
    Open();
    Find<ui::ComboBox>("Combo_selectedBaudRate")->SelectItem(4, true);
    Find<ui::ComboBox>("Combo_StopBit")->SelectItem(1, true);
    Find<ui::ComboBox>("Combo_Parity")->SelectItem(4, true);
    Find<ui::ComboBox>("Combo_CanlinkselectedBaudRate")->SelectItem(2, true);
    Click("Config_Cancel");
    EXPECT_FALSE(SavedFileExists());
    EXPECT_EQ(active.Records().serial.baudRate, 9600);
    EXPECT_EQ(context.serialCard->GetBaudRate(), 9600);
    EXPECT_EQ(context.serialCard->GetStopBits(), 1);
    EXPECT_EQ(context.serialCard->GetParity(), 'N');
    EXPECT_EQ(context.canCard->GetBaudRateK(), 1000);
    Close();

    // The same session opens the dialog again, so it must show the records in force and not the
    // choices that were dropped.
    Open();
    EXPECT_EQ(Selected("Combo_selectedBaudRate"), 3);
    EXPECT_EQ(Selected("Combo_Parity"), 0);
}

TEST_F(NetSettingDialog, SwitchingTheLinkTypeAsksFirst) {
    struct Case {
        int answer;
        int linkTypeAfter;
        bool saved;
    };
    // The refused case has to come first: both rounds share one folder, and the confirmed round
    // writes the file that the refused one expects to be missing.
    for (const Case& c : {Case{3, CommParts::kSerialLink, false}, Case{2, CommParts::kCanLink, true}}) {
        // The context is shared by both rounds, so the link type is set back to serial each time;
        // otherwise turning to the CAN page might be no switch at all.
        context.linkType = CommParts::kSerialLink;
        questions.clear();
        answer = c.answer;
        StartSession();
        Open();
        // The page shown when OK is clicked decides which link type is confirmed, so turning to
        // the CAN page is what brings up the question.
        Find<ui::Option>("CanlinkSetting")->Selected(true);
        Find<ui::ComboBox>("Combo_CanlinkselectedBaudRate")->SelectItem(3, true);
        Find("Edit_CanlinkCommTimeout")->SetText("abc");
        Click("Config_YES");
        EXPECT_EQ(questions, std::vector<int>{NetSettingWnd::kSwitchLinkTypeText});
        EXPECT_EQ(context.linkType.load(), c.linkTypeAfter);
        EXPECT_EQ(SavedFileExists(), c.saved);
        if (c.saved) {
            // The confirmed CAN settings reach the CAN card; letters in the timeout become the shortest
            // timeout a link takes.
            EXPECT_EQ(context.canCard->GetBaudRateK(), 250);
            EXPECT_EQ(active.Records().can.timeoutMs, LinkChoices::kTimeoutRangeMs.lowest);
        }
        delete dialog;
        dialog = nullptr;
    }
}

// The USB page is already the shown one because USB is the type in force. OK therefore asks
// nothing, and the USB values go straight into the timing the link uses.
TEST_F(NetSettingDialog, ConfirmingTheCurrentTypeAsksNothing) {
    context.linkType = CommParts::kUsbLink;
    Open();
    EXPECT_TRUE(Find<ui::Option>("USBSetting")->IsSelected());
    Find("Edit_USBCommTimeout")->SetText("800");
    Find("Edit_USBReSendCount")->SetText("4");
    Click("Config_YES");
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(active.Records().usb.timeoutMs, 800);
    EXPECT_EQ(active.Records().usb.resendCount, 4);
    EXPECT_EQ(context.timing.communicationTimeout, 800);
    EXPECT_EQ(context.timing.resendCount, 4);
}

struct SourceCase {
    const char* name;
    bool projectOpen;
    std::vector<int> carriedByProject;  // link types whose settings the project carries
    int linkType;
    const char* pageOption;  // the page the user turns to, if any
    int text;                // the label's text
};

class SourceLabel : public NetSettingDialog, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(SourceLabel, SaysWhereTheShownPagesSettingsComeFrom) {
    const SourceCase& c = GetParam();
    StartSession();
    if (c.projectOpen) active.OpenProject();
    // What the settings contain does not matter here, so the current records are handed back; only
    // the fact that the project carries this link type counts.
    for (int linkType : c.carriedByProject) active.TakeFromProject(linkType, active.Records());
    context.linkType = c.linkType;
    Open();
    // Turning the page happens after opening, so the label has to follow the shown page and not
    // just the link type it was opened with.
    if (c.pageOption != nullptr) Find<ui::Option>(c.pageOption)->Selected(true);
    ui::Control* label = Find("LinkSettingsSource");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), QStringLiteral("text %1").arg(c.text));
    // A screen reader finds it by its name and reads the same text.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Description), "LinkSettingsSource");
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("text %1").arg(c.text));
}

// SerialProjectCanPage and CanProjectBackToCan separate the shown page from the link type in
// force. Both have serial in force and show the CAN page, but the label differs with whether the
// project carries CAN settings.
INSTANTIATE_TEST_SUITE_P(
    Sources, SourceLabel,
    ::testing::Values(
        SourceCase{"NoProject", false, {}, CommParts::kSerialLink, nullptr, NetSettingWnd::kFromDefaultsText},
        SourceCase{"SerialProject",
                   true,
                   {CommParts::kSerialLink},
                   CommParts::kSerialLink,
                   nullptr,
                   NetSettingWnd::kFromProjectText},
        SourceCase{"SerialProjectCanPage",
                   true,
                   {CommParts::kSerialLink},
                   CommParts::kSerialLink,
                   "CanlinkSetting",
                   NetSettingWnd::kFromDefaultsText},
        SourceCase{"CanProject",
                   true,
                   {CommParts::kCanLink},
                   CommParts::kCanLink,
                   nullptr,
                   NetSettingWnd::kFromProjectText},
        SourceCase{"CanProjectBackToCan",
                   true,
                   {CommParts::kCanLink},
                   CommParts::kSerialLink,
                   "CanlinkSetting",
                   NetSettingWnd::kFromProjectText},
        SourceCase{"ProjectWithoutSettings",
                   true,
                   {},
                   CommParts::kUsbLink,
                   nullptr,
                   NetSettingWnd::kFromDefaultsText}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetSettingDialog, OkWithAProjectOpenGivesTheProjectTheSettingsOfItsLinkType) {
    StartSession();
    active.OpenProject();
    // Each link type is made the one in force before opening, so OK confirms the current type and
    // no question comes up.
    for (int linkType : {CommParts::kCanLink, CommParts::kUsbLink}) {
        context.linkType = linkType;
        Open();
        Click("Config_YES");
        Close();
        Open();
        // A project file stores serial and CAN settings, never USB ones.
        const int expected = linkType == CommParts::kUsbLink ? NetSettingWnd::kFromDefaultsText
                                                             : NetSettingWnd::kFromProjectText;
        EXPECT_EQ(Find("LinkSettingsSource")->GetText(), QStringLiteral("text %1").arg(expected)) << linkType;
        // OK gives the project only the settings of the link type confirmed. Serial was never
        // confirmed here, so its page still names the defaults as its source.
        Find<ui::Option>("CommonSetting")->Selected(true);
        EXPECT_EQ(Find("LinkSettingsSource")->GetText(),
                  QStringLiteral("text %1").arg(NetSettingWnd::kFromDefaultsText));
        Close();
    }
}

}  // namespace
