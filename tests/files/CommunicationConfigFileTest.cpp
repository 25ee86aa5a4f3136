/*
 * Checks the link settings as they pass between three shapes: the records in
 * CommunicationSettings, the dialog's LinkSettingsForm of list indices and edit texts, and the XML
 * file. Saving turns the form into text and fills the records on the way; reading changes only
 * those form fields whose attributes the file has, so what the form held beforehand matters.
 * Start-up defaults come from the user's file, else the shipped copy, else the built-in records.
 * Tables of cases cover fallbacks, timing ranges and refused files, and each test that writes
 * files works in a folder of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/CommunicationConfigFile.h"

namespace {

// Gives a test its own folder for as long as the object lives. The name is built from the seed and
// the test name, so a later run can arrive at the same one; the folder is therefore cleared before
// use as well as removed afterwards.
class TempFolder {
public:
    TempFolder() {
        path = std::filesystem::temp_directory_path() /
               ("drivedesk-config-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path);
        // The name of a parameterized test contains a slash, as in
        // PresetsTheForm/EmptyFilePresetsNothing, so the path can be two levels deep and
        // create_directory would not be enough.
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// The indices are positions in the dialog's lists: baud rate 3 is 9600, parity 0 is N, data bits 2
// is 8, stop bits 0 is 1, CAN adapter 0 is USBCAN1 and CAN rate 0 is 1000K. Tests change single
// fields of this form and rely on the rest.
LinkSettingsForm DefaultForm() {
    LinkSettingsForm form;
    form.portText = "COM1 (/dev/ttyS0)";
    form.baudRateIndex = 3;
    form.parityIndex = 0;
    form.dataBitsIndex = 2;
    form.stopBitsIndex = 0;
    form.serialTimeout = "500";
    form.frameTimeout = "50";
    form.serialResendCount = "1";
    form.canAdapterIndex = 0;
    form.canBaudRateIndex = 0;
    form.canTimeout = "500";
    form.canResendCount = "1";
    return form;
}

TEST(CommunicationConfigFile, SaveWritesFiveExactLines) {
    CommunicationSettings settings;
    const std::string text = FormatCommunicationConfiguration(DefaultForm(), settings);
    // Compared byte for byte: CRLF line ends, the blank after the declaration and the order of the
    // attributes are all part of the format. Of the port text only COM1 is written, without the
    // device path in brackets.
    EXPECT_EQ(
        text,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \r\n"
        "<CommunicationConfigure>\r\n"
        "<SerialPort Com=\"COM1\" BaudRate=\"9600\" Check=\"N\" Databit=\"8\" Stopbit=\"1\" "
        "CommunicationTimeout=\"500\" FrameTimeout=\"50\" ResendCount=\"1\" />\r\n"
        "<CanBus Type=\"USBCAN1\" Baudrate=\"1000K\" CommunicationTimeout=\"500\" ResendCount=\"1\" />\r\n"
        "</CommunicationConfigure>\r\n");
}

// The setting for drives that refuse block reads is written only when on, and read back either way.
TEST(CommunicationConfigFile, OneRequestPerCodeIsWrittenOnlyWhenOnAndReadsBack) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        LinkSettingsForm form = DefaultForm();
        form.oneRequestPerCode = on;
        CommunicationSettings settings;
        const std::string text = FormatCommunicationConfiguration(form, settings);
        // Formatting also stores the form in the records, so the settings passed in are an output.
        EXPECT_EQ(settings.serial.oneRequestPerCode, on);
        // The search must succeed exactly when the setting is on. The text also fixes the place of
        // the attribute, last in the SerialPort element.
        EXPECT_EQ(text.find("ResendCount=\"1\" OneRequestPerCode=\"1\" />\r\n") != std::string::npos, on);
        // Read as start-up reads the defaults: over the form of the built-in records (off).
        LinkSettingsForm read = FormOfSettings(CommunicationSettings{});
        // With the setting off the text has no such attribute, and parsing leaves the field as it
        // was. The false then comes from the form passed in, which is why that form starts from
        // the built-in records.
        ASSERT_TRUE(ParseCommunicationConfiguration(text, read));
        EXPECT_EQ(read.oneRequestPerCode, on);
    }
}

// Picks entries other than the defaults to pin down the lists: parity 3 is M, data bits 0 is 6,
// stop bits 1 is 2, CAN adapter 2 is kUsbCan2EU and CAN rate 1 is 800.
TEST(CommunicationConfigFile, SaveStoresTheValuesInTheRecords) {
    LinkSettingsForm form = DefaultForm();
    form.portText = "COM7 (/dev/pts/3)";
    form.parityIndex = 3;
    form.dataBitsIndex = 0;
    form.stopBitsIndex = 1;
    form.canAdapterIndex = 2;
    form.canBaudRateIndex = 1;
    form.serialTimeout = "abc";
    CommunicationSettings settings;
    const std::string text = FormatCommunicationConfiguration(form, settings);
    EXPECT_EQ(settings.serial.port, 7);
    EXPECT_EQ(settings.serial.parity, 'M');
    EXPECT_EQ(settings.serial.dataBits, 6);
    EXPECT_EQ(settings.serial.stopBits, 2);
    EXPECT_EQ(settings.can.deviceType, CanSettings::kUsbCan2EU);
    EXPECT_EQ(settings.can.baudRateK, 800);
    // Letters in a timeout box read as 0, which is saved as the shortest timeout a link takes.
    EXPECT_EQ(settings.serial.timeoutMs, LinkChoices::kTimeoutRangeMs.lowest);
    // The file gets the corrected 50 too, not the letters typed into the box, so records and file
    // agree.
    EXPECT_NE(text.find("CommunicationTimeout=\"50\" FrameTimeout"), std::string::npos);
    EXPECT_NE(text.find("Type=\"USBCAN_2E_U\" Baudrate=\"800K\" "), std::string::npos);
}

// An index of -1 means that nothing is selected. The attribute is then dropped altogether rather
// than written empty.
TEST(CommunicationConfigFile, NoParitySelectedLeavesTheAttributeOut) {
    LinkSettingsForm form = DefaultForm();
    form.parityIndex = -1;
    CommunicationSettings settings;
    EXPECT_EQ(FormatCommunicationConfiguration(form, settings).find("Check="), std::string::npos);
}

// A file's text and the form expected after reading it. An expected index of -1 means the field
// kept its starting value because the file did not set it, and "untouched" says the same of the
// timeout.
struct PresetCase {
    const char* name;
    std::string fileText;
    bool read;
    int baudRateIndex;
    int dataBitsIndex;
    int stopBitsIndex;
    int canBaudRateIndex;
    const char* serialTimeout;
};

// Puts body inside a root element. Passing another root name makes a well-formed file that the
// reader must still refuse.
std::string Wrap(const std::string& body, const char* root = "CommunicationConfigure") {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<") + root + ">" + body + "</" + root +
           ">";
}

class ConfigurationPreset : public ::testing::TestWithParam<PresetCase> {};

TEST_P(ConfigurationPreset, PresetsTheForm) {
    const PresetCase& c = GetParam();
    TempFolder folder;
    const auto path = folder.path / "CommunicationConfigure.xml";
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before the reader opens the file.
    std::ofstream(path, std::ios::binary) << c.fileText;
    LinkSettingsForm form;
    // A marker no file contains: if it is still there after reading, the timeout was not written
    // to.
    form.serialTimeout = "untouched";
    EXPECT_EQ(ReadCommunicationConfiguration(path, form), c.read);
    EXPECT_EQ(form.baudRateIndex, c.baudRateIndex);
    EXPECT_EQ(form.dataBitsIndex, c.dataBitsIndex);
    EXPECT_EQ(form.stopBitsIndex, c.stopBitsIndex);
    EXPECT_EQ(form.canBaudRateIndex, c.canBaudRateIndex);
    EXPECT_EQ(form.serialTimeout, c.serialTimeout);
}

// A value that is present but not in the list falls back: 14400 gives index 3 (9600), Databit "x"
// gives 2 (8 bits) and Stopbit "9" gives 0 (1 bit). An absent attribute leaves the field alone
// instead, so the first case, with no CanBus element, keeps -1 for the CAN rate. A refused file
// must change nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigurationPreset,
    ::testing::Values(
        PresetCase{
            "UnlistedBaudRateSelects9600",
            Wrap(
                "<SerialPort BaudRate=\"14400\" Databit=\"7\" Stopbit=\"2\" CommunicationTimeout=\"300\" />"),
            true, 3, 1, 1, -1, "300"},
        PresetCase{"AttributesInAnyOrderAndNestedElements",
                   Wrap("<Links><CanBus Baudrate=\"20K\" /><SerialPort Stopbit=\"9\" Databit=\"x\" "
                        "BaudRate=\"115200\" /></Links>"),
                   true, 7, 2, 0, 7, "untouched"},
        PresetCase{"ForeignRootPresetsNothing",
                   Wrap("<SerialPort BaudRate=\"19200\" CommunicationTimeout=\"300\" />", "Settings"), false,
                   -1, -1, -1, -1, "untouched"},
        PresetCase{"UnparsableFilePresetsNothing", "<CommunicationConfigure><SerialPort BaudRate=", false, -1,
                   -1, -1, -1, "untouched"},
        PresetCase{"EmptyFilePresetsNothing", "", false, -1, -1, -1, -1, "untouched"},
        PresetCase{"FileOverFourMebibytesIsNotRead",
                   [] {
                       std::string text = Wrap("<SerialPort BaudRate=\"19200\" />");
                       // The comment marks take 7 bytes, 4 to open and 3 to close, so the filler
                       // brings the text to one byte over the limit. The XML itself stays valid,
                       // which leaves the size as the only ground for refusal.
                       text += "<!--" + std::string(kMaxFileBytes + 1 - text.size() - 7, 'x') + "-->";
                       EXPECT_EQ(text.size(), kMaxFileBytes + 1);
                       return text;
                   }(),
                   false, -1, -1, -1, -1, "untouched"},
        PresetCase{"FileOfExactlyFourMebibytesIsRead",
                   [] {
                       std::string text = Wrap("<SerialPort BaudRate=\"19200\" />");
                       // One x fewer than in the case above gives exactly kMaxFileBytes, which is
                       // still read: the limit is inclusive. Index 4 is 19200.
                       text += "<!--" + std::string(kMaxFileBytes - text.size() - 7, 'x') + "-->";
                       return text;
                   }(),
                   true, 4, -1, -1, -1, "untouched"}),
    [](const ::testing::TestParamInfo<PresetCase>& info) { return std::string(info.param.name); });

TEST(CommunicationConfigFile, SavedRateAndSettingsComeBackOnReopening) {
    TempFolder folder;
    // The folder sub does not exist yet; writing has to create it.
    const auto path = folder.path / "sub" / "CommunicationConfigure.xml";
    LinkSettingsForm form = DefaultForm();
    form.baudRateIndex = 7;  // 115200
    form.parityIndex = 2;
    form.canAdapterIndex = 1;
    form.canBaudRateIndex = 4;
    form.canResendCount = "3";
    CommunicationSettings settings;
    ASSERT_TRUE(WriteCommunicationConfiguration(path, form, settings));
    EXPECT_EQ(settings.serial.baudRate, 115200);

    // A fresh form, so the values compared below can only have come from the file.
    LinkSettingsForm reopened;
    ASSERT_TRUE(ReadCommunicationConfiguration(path, reopened));
    EXPECT_EQ(reopened.baudRateIndex, 7);
    EXPECT_EQ(reopened.parityIndex, 2);
    EXPECT_EQ(reopened.dataBitsIndex, 2);
    EXPECT_EQ(reopened.canAdapterIndex, 1);
    EXPECT_EQ(reopened.canBaudRateIndex, 4);
    EXPECT_EQ(reopened.canResendCount, "3");
    // Nothing of the temporary file is left beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST(CommunicationConfigFile, UserConfigurationFollowsTheConfigHome) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied before the first setenv, because a pointer from getenv may no longer hold the old
    // text once the environment changes. Afterwards saved serves only to tell whether the variable
    // was set.
    const std::string previous = saved ? saved : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg-home", 1);
    EXPECT_EQ(UserConfigurationFile(),
              std::filesystem::path("/tmp/cfg-home/drivedesk/CommunicationConfigure.xml"));
    // XDG_CONFIG_HOME takes precedence, so it has to be gone before the path under HOME can show.
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(UserConfigurationFile(),
              std::filesystem::path("/home/someone/.config/drivedesk/CommunicationConfigure.xml"));
    setenv("HOME", home.c_str(), 1);
    // If the variable was not set at the start, it stays unset, as the unsetenv above left it.
    if (saved) setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
}

TEST(CommunicationConfigFile, RecordsShownAsAFormComeBackUnchanged) {
    CommunicationSettings settings;
    // In order: port, baud rate, parity, data bits, stop bits, timeout, frame timeout and resends.
    // Each value is in its list or range, otherwise the way through the form and back would change
    // it.
    settings.serial = {4, 38400, 'O', 7, 2, 260, 40, 3};
    settings.can = {CanSettings::kUsbCan2, 125, 700, 2};
    CommunicationSettings stored;
    StoreFormInSettings(FormOfSettings(settings), stored);
    EXPECT_EQ(stored.serial.port, 4);
    EXPECT_EQ(stored.serial.baudRate, 38400);
    EXPECT_EQ(stored.serial.parity, 'O');
    EXPECT_EQ(stored.serial.dataBits, 7);
    EXPECT_EQ(stored.serial.stopBits, 2);
    EXPECT_EQ(stored.serial.timeoutMs, 260);
    EXPECT_EQ(stored.serial.frameTimeoutMs, 40);
    EXPECT_EQ(stored.serial.resendCount, 3);
    EXPECT_EQ(stored.can.deviceType, CanSettings::kUsbCan2);
    EXPECT_EQ(stored.can.baudRateK, 125);
    EXPECT_EQ(stored.can.timeoutMs, 700);
    EXPECT_EQ(stored.can.resendCount, 2);
    // Values the lists lack select nothing.
    settings.serial.baudRate = 14400;
    settings.can.baudRateK = 80;
    // Unlike reading a file, where 14400 falls back to 9600, showing records leaves an unlisted
    // rate unselected.
    const LinkSettingsForm form = FormOfSettings(settings);
    EXPECT_EQ(form.baudRateIndex, -1);
    EXPECT_EQ(form.canBaudRateIndex, -1);
}

// The texts of the two files and the settings expected from them. The CAN rate is in kbit/s.
struct DefaultsCase {
    const char* name;
    std::string userText;  // empty: no user file
    std::string shippedText;
    int port;
    int baudRate;
    int serialTimeout;
    int canBaudRateK;
};

class SavedDefaults : public ::testing::TestWithParam<DefaultsCase> {};

TEST_P(SavedDefaults, ComeFromTheUsersFileElseTheShippedCopy) {
    const DefaultsCase& c = GetParam();
    TempFolder folder;
    const auto user = folder.path / "user.xml";
    const auto shipped = folder.path / "shipped.xml";
    // With an empty text the file is not created, so that case tests a missing user file rather
    // than an empty one.
    if (!c.userText.empty()) std::ofstream(user, std::ios::binary) << c.userText;
    std::ofstream(shipped, std::ios::binary) << c.shippedText;
    const CommunicationSettings defaults = ReadSavedDefaults(user, shipped);
    EXPECT_EQ(defaults.serial.port, c.port);
    EXPECT_EQ(defaults.serial.baudRate, c.baudRate);
    EXPECT_EQ(defaults.serial.timeoutMs, c.serialTimeout);
    EXPECT_EQ(defaults.can.baudRateK, c.canBaudRateK);
}

// The serial values equal the built-in ones, so it is the CAN rate that shows where the defaults
// came from: 500 here, 1000 in the built-in records.
const std::string kShipped = Wrap(
    "<SerialPort Com=\"COM1\" BaudRate=\"9600\" CommunicationTimeout=\"500\" />"
    "<CanBus Type=\"USBCAN_2E_U\" Baudrate=\"500K\" />");

// The choice is made for a file as a whole. A user's file with only a baud rate gives CAN rate
// 1000 from the built-in records, not 500 from the shipped copy. A file that cannot be parsed or
// has another root counts as absent, and if both fail the built-in values remain.
INSTANTIATE_TEST_SUITE_P(
    Files, SavedDefaults,
    ::testing::Values(
        DefaultsCase{"ShippedCopyUntilTheUserSaved", "", kShipped, 1, 9600, 500, 500},
        DefaultsCase{"UsersFileWithItsPort",
                     Wrap("<SerialPort Com=\"COM3\" BaudRate=\"19200\" CommunicationTimeout=\"250\" />"
                          "<CanBus Baudrate=\"125K\" />"),
                     kShipped, 3, 19200, 250, 125},
        // An attribute the file lacks keeps the built-in value, not the shipped copy's.
        DefaultsCase{"MissingAttributesKeepTheBuiltInValues", Wrap("<SerialPort BaudRate=\"38400\" />"),
                     kShipped, 1, 38400, 500, 1000},
        DefaultsCase{"DamagedUsersFileFallsBackToTheShippedCopy", "<CommunicationConfigure><SerialPort",
                     kShipped, 1, 9600, 500, 500},
        DefaultsCase{"NeitherReadableGivesTheBuiltInValues", "<Settings />", "", 1, 9600, 500, 1000}),
    [](const ::testing::TestParamInfo<DefaultsCase>& info) { return std::string(info.param.name); });

// One value as it stands in the file, and what the boxes must show for it under each of the three
// ranges.
struct FileTimingCase {
    const char* name;
    const char* value;
    const char* timeout;
    const char* frameTimeout;
    const char* resendCount;
};

class ConfigurationTiming : public ::testing::TestWithParam<FileTimingCase> {};

// The edit boxes show a file's timing values held to their ranges (timeout 50-10000 ms, frame timeout
// 1-1000 ms, resends 1-10), so confirming the dialog cannot put a stalling value in force.
TEST_P(ConfigurationTiming, IsHeldToItsRange) {
    const FileTimingCase& c = GetParam();
    const std::string v = c.value;
    LinkSettingsForm form;
    // The same value goes into all five timing attributes, so each range is tried on it in one
    // parse, and serial and CAN must agree.
    ASSERT_TRUE(ParseCommunicationConfiguration(
        Wrap("<SerialPort CommunicationTimeout=\"" + v + "\" FrameTimeout=\"" + v + "\" ResendCount=\"" + v +
             "\" /><CanBus CommunicationTimeout=\"" + v + "\" ResendCount=\"" + v + "\" />"),
        form));
    EXPECT_EQ(form.serialTimeout, c.timeout);
    EXPECT_EQ(form.frameTimeout, c.frameTimeout);
    EXPECT_EQ(form.serialResendCount, c.resendCount);
    EXPECT_EQ(form.canTimeout, c.timeout);
    EXPECT_EQ(form.canResendCount, c.resendCount);
}

// The value 8 is raised to 50 as a timeout but kept as a frame timeout and as a resend count; 300
// is kept for both timeouts and cut to 10 resends. Letters read as 0 and so end at the lowest
// value of each range.
INSTANTIATE_TEST_SUITE_P(Values, ConfigurationTiming,
                         ::testing::Values(FileTimingCase{"Int32Max", "2147483647", "10000", "1000", "10"},
                                           FileTimingCase{"Negative", "-1", "50", "1", "1"},
                                           FileTimingCase{"Letters", "abc", "50", "1", "1"},
                                           FileTimingCase{"InRange", "8", "50", "8", "8"},
                                           FileTimingCase{"Ordinary", "300", "300", "300", "10"}),
                         [](const ::testing::TestParamInfo<FileTimingCase>& info) {
                             return info.param.name;
                         });

struct UnreadableCase {
    const char* name;
    std::string text;
};

class UnreadableUserFile : public ::testing::TestWithParam<UnreadableCase> {};

// A user's file that exists but cannot be read is named with the reason, and stays as it was.
TEST_P(UnreadableUserFile, IsNamedWithTheReasonAndLeftAsItWas) {
    TempFolder folder;
    const auto path = folder.path / "CommunicationConfigure.xml";
    std::ofstream(path, std::ios::binary) << GetParam().text;
    // The result is a message for the user; an empty string would mean there is nothing to report.
    const std::string problem = UnreadableSettingsFile(path);
    EXPECT_NE(problem.find(path.string()), std::string::npos) << problem;
    std::ifstream stream(path, std::ios::binary);
    // Reread in binary so that zero bytes and CRLF count in the comparison: the check must not
    // repair, empty or replace the user's file.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), GetParam().text);
}

// Each text fails for a different reason. The cut at 70 bytes falls inside the SerialPort tag: the
// declaration and its line end take 40 bytes and the root tag 24, which leaves only "<Seria".
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableUserFile,
    ::testing::Values(UnreadableCase{"Garbage", "this is not a settings file"}, UnreadableCase{"Empty", ""},
                      UnreadableCase{"Truncated", Wrap("<SerialPort BaudRate=\"19200\" />").substr(0, 70)},
                      UnreadableCase{"Utf16",
                                     [] {
                                         // The byte-order mark of little-endian UTF-16. The loop
                                         // then adds a zero byte after each character, which for
                                         // plain ASCII gives the same text in that encoding.
                                         std::string text = "\xFF\xFE";
                                         for (const char c : Wrap("<SerialPort BaudRate=\"19200\" />")) {
                                             text += c;
                                             text += '\0';
                                         }
                                         return text;
                                     }()},
                      UnreadableCase{"WrongRoot", Wrap("<SerialPort BaudRate=\"19200\" />", "Settings")},
                      UnreadableCase{"OverFourMebibytes", Wrap("<SerialPort />") + "<!--" +
                                                              std::string(kMaxFileBytes, 'x') + "-->"}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

TEST(CommunicationConfigFile, AReadableOrMissingUserFileIsNoProblem) {
    TempFolder folder;
    const auto path = folder.path / "CommunicationConfigure.xml";
    // Asked before the file is written: a user who has never saved has no file, and that must not
    // be reported.
    EXPECT_EQ(UnreadableSettingsFile(path), "");
    std::ofstream(path, std::ios::binary) << Wrap("<SerialPort BaudRate=\"19200\" />");
    EXPECT_EQ(UnreadableSettingsFile(path), "");
}

// A settings file may be a symbolic link to a file kept elsewhere. Saving has to follow it and
// replace the target, so that the link goes on pointing to the current settings.
TEST(CommunicationConfigFile, SavingThroughALinkReplacesItsTarget) {
    TempFolder folder;
    const auto target = folder.path / "kept" / "settings.xml";
    std::filesystem::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << Wrap("<SerialPort BaudRate=\"1200\" />");
    const auto link = folder.path / "CommunicationConfigure.xml";
    std::filesystem::create_symlink(target, link);
    CommunicationSettings settings;
    LinkSettingsForm form = FormOfSettings(settings);
    form.baudRateIndex = LinkChoices::BaudRateIndex(57600);
    ASSERT_TRUE(WriteCommunicationConfiguration(link, form, settings));
    // is_symlink looks at the path itself without following it, so it would be false if the new
    // file had been put in place of the link.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    LinkSettingsForm reread;
    // Read from the target directly, which proves that the new rate of 57600 arrived there in
    // place of 1200.
    ASSERT_TRUE(ReadCommunicationConfiguration(target, reread));
    EXPECT_EQ(reread.baudRateIndex, LinkChoices::BaudRateIndex(57600));
    // No temporary file is left beside either.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(target.parent_path()))
        ++files;
    EXPECT_EQ(files, 1);
}

}  // namespace
