/*
 * Checks that a project snapshot becomes the expected project text and that project text becomes
 * an ordered list of load steps. Most tests start from one fixed two-station snapshot, format it
 * or write it to a temporary folder, read it back into a Document and compare the steps by
 * position. Others feed small hand-written XML strings to the parser to pin down language
 * handling, adapter types, station addresses and timing ranges. The failure tests put one step
 * into the Document beforehand, so that a refused input which still changed it would show. Tests
 * share no state in memory; on disk each works in a folder named after the running test.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "files/ProjectFile.h"

namespace {

using ProjectFile::Document;
using ProjectFile::LanguageCheck;
using ProjectFile::Step;

// Works only inside a running test, because current_test_info() is null outside one. Names of
// parameterized tests contain a slash, as in RestoresLinkStationsAndAreas/Serial, so the result
// can be a nested folder; create_directories makes both levels.
std::filesystem::path TempFolder() {
    auto path =
        std::filesystem::temp_directory_path() /
        ("drivedesk-project-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an earlier run left, so file counts and read-backs start from nothing. A second
    // call within the same test therefore deletes the files made after the first; keep the
    // returned path when they are still needed.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

// Binary mode keeps the \r\n line ends as they are on disk. The empty braces stand for the
// end-of-stream iterator. A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), {}};
}

// Fills the settings of all three links whatever linkType is, each with its own timeout (300, 250
// and 700 ms) and resend count (3, 2 and 5). A reader or writer that picked the wrong link then
// gives a visibly different number.
ProjectSnapshot TwoStations(int32_t linkType) {
    ProjectSnapshot project;
    project.language = ProjectFile::kEnglish;
    project.linkType = linkType;
    // The values are positional: port, baud rate, parity, data bits, stop bits, timeout, frame
    // timeout, resend count. oneRequestPerCode is not given here and keeps its default, which the
    // full-text test expects to be off.
    project.settings.serial = {4, 19200, 'E', 7, 2, 300, 20, 3};
    project.settings.can = {CanSettings::kUsbCan2, 500, 250, 2};
    project.settings.usb = {700, 5};
    project.stations = {{ProjectStation::Kind::kInverter, "MD500", 1, "Inverter.png", "DemoInverter.db"},
                        {ProjectStation::Kind::kServo, "SV660", 2, "Servo.png", "DemoServo.db"}};
    project.parameterArea = 1;
    project.monitorGroups = {1, 2};
    return project;
}

TEST(ProjectFileWriter, WritesTheDocumentedLines) {
    const std::string text = ProjectFile::Format(TwoStations(1));
    // The comparison is byte for byte, so the doubled spaces, the blank line before the closing
    // tag and the \r\n ends are all part of the format. The CAN and USB settings are set in the
    // snapshot but must not appear for a serial project. LanType follows the language and not the
    // link: a Chinese project with the same link writes 2.
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \r\n"
              "<Project LanguageType=\"English\"  >\r\n"
              "<CommunicationConfigure>\r\n"
              "<SerialPort  COM=\"4\" BaudRate=\"19200\" Check=\"E\" DataBit=\"7\" StopBit=\"2\" "
              "CommunicationTimeout=\"300\" FrameTimeout=\"20\" ResendCount=\"3\" />\r\n"
              "</CommunicationConfigure>\r\n"
              "<NetBus LanType=\"1\"   >\r\n"
              "<Inverter Type=\"MD500\"  MacAddress=\"1\"  DeviceImage=\"Inverter.png\"  "
              "DataBase=\"DemoInverter.db\"  />\r\n"
              "<Servo Type=\"SV660\"  MacAddress=\"2\"  DeviceImage=\"Servo.png\"  DataBase=\"DemoServo.db\" "
              " />\r\n"
              "</NetBus>\r\n"
              "<ParameterArea MacAddress=\"1\"  />\r\n"
              "<MonitorArea>\r\n"
              "<InventerMonitorGroup Address=\"1\" />\r\n"
              "<InventerMonitorGroup Address=\"2\" />\r\n"
              "</MonitorArea>\r\n"
              "\r\n"
              "</Project>\r\n");
}

// A serial project names the setting for drives that refuse block reads only when it is on.
TEST(ProjectFileWriter, NamesOneRequestPerCodeOnlyWhenOnAndReadsItBack) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        ProjectSnapshot project = TwoStations(1);
        project.settings.serial.oneRequestPerCode = on;
        // TempFolder runs again on each pass and empties the folder, so the second pass cannot
        // read the file of the first.
        const auto path = TempFolder() / "blocks.RZMProj";
        ASSERT_TRUE(ProjectFile::Write(path, project));
        const std::string text = ReadAll(path);
        // The search text includes the closing of the element, which also fixes the place of the
        // attribute: last, straight after ResendCount. Comparing the result with the flag covers
        // both directions, present when on and absent when off.
        EXPECT_EQ(text.find("ResendCount=\"3\" OneRequestPerCode=\"1\" />\r\n") != std::string::npos, on);
        Document document;
        ASSERT_TRUE(ProjectFile::Read(path, ProjectFile::kEnglish, document));
        // An ASSERT ends the test here; with EXPECT the indexing below would go on into an empty
        // vector.
        ASSERT_FALSE(document.steps.empty());
        EXPECT_EQ(document.steps[0].serial.oneRequestPerCode, on);
    }
}

// Pairs the numeric link type stored in a snapshot with the step type the reader must produce for
// it.
struct RoundTripCase {
    const char* name;
    int32_t linkType;
    Step::Type linkStep;
};

class ProjectRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ProjectRoundTrip, RestoresLinkStationsAndAreas) {
    const RoundTripCase& c = GetParam();
    const ProjectSnapshot saved = TwoStations(c.linkType);
    const auto path = TempFolder() / "plant.RZMProj";
    ASSERT_TRUE(ProjectFile::Write(path, saved));
    Document document;
    ASSERT_TRUE(ProjectFile::Read(path, ProjectFile::kEnglish, document));
    EXPECT_EQ(document.languageCheck, LanguageCheck::kKnownLanguage);
    // One link, one NetBus, two stations, one parameter area and two monitor groups make 7 steps.
    // The fixed indexes below depend on this count and on document order: 0 link, 1 NetBus, 2 and
    // 3 stations, 4 parameter area, 5 and 6 monitor groups.
    ASSERT_EQ(document.steps.size(), 1u + 1u + 2u + 1u + 2u);
    const Step& link = document.steps[0];
    EXPECT_EQ(link.type, c.linkStep);
    // A step has a separate settings member per link, and just the one belonging to the link type
    // is compared. The default branch serves USB, type 3.
    switch (c.linkType) {
        case 1:
            EXPECT_EQ(link.serial.port, 4);
            EXPECT_EQ(link.serial.baudRate, 19200);
            EXPECT_EQ(link.serial.parity, 'E');
            EXPECT_EQ(link.serial.dataBits, 7);
            EXPECT_EQ(link.serial.stopBits, 2);
            EXPECT_EQ(link.serial.timeoutMs, 300);
            EXPECT_EQ(link.serial.frameTimeoutMs, 20);
            EXPECT_EQ(link.serial.resendCount, 3);
            break;
        case 2:
            EXPECT_EQ(link.can.deviceType, CanSettings::kUsbCan2);
            EXPECT_EQ(link.can.baudRateK, 500);
            EXPECT_EQ(link.can.timeoutMs, 250);
            EXPECT_EQ(link.can.resendCount, 2);
            break;
        default:
            EXPECT_EQ(link.usb.timeoutMs, 700);
            EXPECT_EQ(link.usb.resendCount, 5);
    }
    EXPECT_EQ(document.steps[1].type, Step::Type::kNetBus);
    EXPECT_EQ(document.steps[1].language, ProjectFile::kEnglish);
    for (int i = 0; i < 2; ++i) {
        // The offset of 2 skips the link and NetBus steps, so saved station 0 is step 2 and
        // station 1 is step 3.
        const ProjectStation& station = document.steps[2 + i].station;
        EXPECT_EQ(station.kind, saved.stations[i].kind);
        EXPECT_EQ(station.type, saved.stations[i].type);
        EXPECT_EQ(station.address, saved.stations[i].address);
        EXPECT_EQ(station.image, saved.stations[i].image);
        EXPECT_EQ(station.database, saved.stations[i].database);
    }
    EXPECT_EQ(document.steps[4].type, Step::Type::kParameterArea);
    EXPECT_EQ(document.steps[4].address, 1);
    // Step 6 is the second monitor group, so address 2 shows that both groups came back and kept
    // their order.
    EXPECT_EQ(document.steps[6].type, Step::Type::kMonitorGroup);
    EXPECT_EQ(document.steps[6].address, 2);
}

// The generated name ends up in the test name and so in the TempFolder path. GoogleTest accepts
// just letters, digits and underscores here, and the names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Links, ProjectRoundTrip,
                         ::testing::Values(RoundTripCase{"Serial", 1, Step::Type::kSerial},
                                           RoundTripCase{"Can", 2, Step::Type::kCan},
                                           RoundTripCase{"Usb", 3, Step::Type::kUsb}),
                         [](const auto& info) { return std::string(info.param.name); });

// root is an opening tag without its end, because the test appends a NetBus and the closing tag.
// savedLanguage is the language found in the file, with 0 when none was recognised; it does not
// depend on running.
struct LanguageCase {
    const char* name;
    const char* root;
    int32_t running;
    LanguageCheck expected;
    int32_t savedLanguage;
};

class ProjectLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ProjectLanguage, IsCheckedOnTheRoot) {
    const LanguageCase& c = GetParam();
    Document document;
    // Parse succeeds in the kRefuse cases too. Its result tells whether the text is a readable
    // project, while the verdict on the language is left in the document, so a caller has to look
    // at both.
    ASSERT_TRUE(
        ProjectFile::Parse(std::string(c.root) + "<NetBus LanType=\"1\" /></Project>", c.running, document));
    EXPECT_EQ(document.languageCheck, c.expected);
    EXPECT_EQ(document.savedLanguage, c.savedLanguage);
}

// A project opens in either language; only a missing or unknown language is questioned.
INSTANTIATE_TEST_SUITE_P(
    Roots, ProjectLanguage,
    ::testing::Values(
        LanguageCase{"SameLanguage", "<Project LanguageType=\"English\">", 1, LanguageCheck::kKnownLanguage, 1},
        LanguageCase{"EnglishWhileChinese", "<Project LanguageType=\"English\">", 2,
                     LanguageCheck::kKnownLanguage, 1},
        LanguageCase{"ChineseWhileEnglish", "<Project LanguageType=\"Chinese\">", 1,
                     LanguageCheck::kKnownLanguage, 2},
        LanguageCase{"ChineseWhileChinese", "<Project LanguageType=\"Chinese\">", 2,
                     LanguageCheck::kKnownLanguage, 2},
        LanguageCase{"NoLanguage", "<Project Name=\"x\">", 1, LanguageCheck::kRefuse, 0},
        LanguageCase{"NoLanguageWhileChinese", "<Project>", 2, LanguageCheck::kRefuse, 0},
        LanguageCase{"OtherFirstAttribute", "<Project Name=\"x\" LanguageType=\"English\">", 1,
                     LanguageCheck::kWarnThenLoad, 1},
        LanguageCase{"UnknownLanguage", "<Project LanguageType=\"Klingon\">", 1,
                     LanguageCheck::kWarnThenLoad, 0},
        LanguageCase{"LowerCaseIsUnknown", "<Project LanguageType=\"chinese\">", 2,
                     LanguageCheck::kWarnThenLoad, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// lanType is text and not a number so that a value such as "x" can be tried as well.
struct NetBusLanguageCase {
    const char* name;
    const char* lanType;
    int32_t running;
    bool accepted;
};

class NetBusLanguage : public ::testing::TestWithParam<NetBusLanguageCase> {};

TEST_P(NetBusLanguage, AcceptsEitherLanguage) {
    const NetBusLanguageCase& c = GetParam();
    Document document;
    ASSERT_TRUE(ProjectFile::Parse(
        std::string("<Project LanguageType=\"English\"><NetBus LanType=\"") + c.lanType + "\" /></Project>",
        c.running, document));
    // This text has no communication element, so the NetBus is step 0 here, where a full project
    // has it at step 1.
    ASSERT_EQ(document.steps.size(), 1u);
    EXPECT_EQ(document.steps[0].type, Step::Type::kNetBus);
    // A language that does not match is recorded on the step; the parse itself still succeeds and
    // the step stays in the list.
    EXPECT_EQ(document.steps[0].languageAccepted, c.accepted);
}

// With a language running, 1 and 2 are accepted in the crosswise pairs too, while 3 and unreadable
// text are not.
INSTANTIATE_TEST_SUITE_P(
    LanTypes, NetBusLanguage,
    ::testing::Values(NetBusLanguageCase{"EnglishWhileEnglish", "1", 1, true},
                      NetBusLanguageCase{"EnglishWhileChinese", "1", 2, true},
                      NetBusLanguageCase{"ChineseWhileEnglish", "2", 1, true},
                      NetBusLanguageCase{"UnknownWhileEnglish", "3", 1, false},
                      NetBusLanguageCase{"NoNumberWhileChinese", "x", 2, false},
                      // Without a chosen language only a LanType without a language matches.
                      NetBusLanguageCase{"NoneWhileUnset", "0", 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A project saved while no language is selected (the program then runs in English) names English, so it
// opens again in either language instead of being written as "<Project  >".
TEST(ProjectFileWriter, AProjectSavedWithNoLanguageSelectedOpensAgain) {
    ProjectSnapshot project = TwoStations(1);
    // 0 stands for no selected language. The writer must turn it into English in two places, the
    // root attribute and LanType, and both are checked below.
    project.language = 0;
    const std::string text = ProjectFile::Format(project);
    EXPECT_EQ(text.find("<Project  >"), std::string::npos) << text;
    EXPECT_NE(text.find("<Project LanguageType=\"English\"  >\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("<NetBus LanType=\"1\"   >\r\n"), std::string::npos) << text;
    // The same text is parsed under both running languages, since the result of the check must not
    // depend on which of them is active.
    for (const int32_t running : {ProjectFile::kEnglish, ProjectFile::kChinese}) {
        SCOPED_TRACE(running);
        Document document;
        ASSERT_TRUE(ProjectFile::Parse(text, running, document));
        EXPECT_EQ(document.languageCheck, LanguageCheck::kKnownLanguage);
        ASSERT_EQ(document.steps.size(), 7u);
        EXPECT_TRUE(document.steps[1].languageAccepted);
        EXPECT_EQ(document.steps[2].station.address, 1);
        EXPECT_EQ(document.steps[3].station.address, 2);
    }
}

// Texts in an older single-byte encoding (a GBK device type) are not UTF-8; they go out and come back
// byte for byte, so the station still matches its parameter files.
TEST(ProjectFileWriter, SingleByteTextsAreKeptByteForByte) {
    // The space after the last hex byte also ends that escape. A hex escape takes in as many hex
    // digits as follow it, so a letter from A to F placed directly behind it would change the
    // byte.
    const std::string gbkType = "\xB1\xE4\xC6\xB5\xC6\xF7 MD500";  // "frequency inverter" in GBK
    const std::string gbkImage = "\xCD\xBC.png";
    ProjectSnapshot project = TwoStations(1);
    project.stations[0].type = gbkType;
    project.stations[0].image = gbkImage;
    const std::string text = ProjectFile::Format(project);
    EXPECT_NE(text.find("Type=\"" + gbkType + "\""), std::string::npos) << text;
    // These three bytes are the UTF-8 form of U+FFFD, which text conversions put in place of bytes
    // they cannot decode. Finding it would mean the original bytes were lost.
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << "a replacement character was written";
    Document document;
    ASSERT_TRUE(ProjectFile::Parse(text, ProjectFile::kEnglish, document));
    ASSERT_GE(document.steps.size(), 3u);
    EXPECT_EQ(document.steps[2].station.type, gbkType);
    EXPECT_EQ(document.steps[2].station.image, gbkImage);
    // Formatting the same snapshot a second time must give the same bytes, so the output depends
    // on the snapshot alone.
    EXPECT_EQ(ProjectFile::Format(project), text);
}

TEST(ProjectFileWriter, AProjectSavedInChineseNamesItsLanguageAndOpensInEnglish) {
    ProjectSnapshot project = TwoStations(1);
    project.language = ProjectFile::kChinese;
    const std::string text = ProjectFile::Format(project);
    EXPECT_NE(text.find("<Project LanguageType=\"Chinese\"  >\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("<NetBus LanType=\"2\"   >\r\n"), std::string::npos) << text;
    Document document;
    ASSERT_TRUE(ProjectFile::Parse(text, ProjectFile::kEnglish, document));
    EXPECT_EQ(document.languageCheck, LanguageCheck::kKnownLanguage);
    // savedLanguage reports what the file names, although English was passed as the running
    // language.
    EXPECT_EQ(document.savedLanguage, ProjectFile::kChinese);
    ASSERT_GE(document.steps.size(), 2u);
    EXPECT_TRUE(document.steps[1].languageAccepted);
    // The databases stay named plainly: the running language picks their texts.
    EXPECT_EQ(document.steps[2].station.database, "DemoInverter.db");
}

struct CanTypeCase {
    const char* type;
    int32_t deviceType;
};

class ProjectCanType : public ::testing::TestWithParam<CanTypeCase> {};

// A type that is unknown or not a number becomes 21 and does not make the parse fail: "7" and "x"
// both end there, while "3", "4" and "21" keep their value. The baud rate is checked as well, so
// the fallback must leave the other attributes alone.
TEST_P(ProjectCanType, KnownAdaptersOnlyAndOthersAreTheUsbCan2EU) {
    Document document;
    ASSERT_TRUE(ProjectFile::Parse(
        std::string("<Project LanguageType=\"English\"><CommunicationConfigure><Canbus Type=\"") +
            GetParam().type + "\" BaudRate=\"250\" /></CommunicationConfigure></Project>",
        1, document));
    ASSERT_EQ(document.steps.size(), 1u);
    EXPECT_EQ(document.steps[0].can.deviceType, GetParam().deviceType);
    EXPECT_EQ(document.steps[0].can.baudRateK, 250);
}

// The Type_ prefix is joined to the attribute text, giving names such as Type_21. A new case needs
// a text that is valid in a test name.
INSTANTIATE_TEST_SUITE_P(Types, ProjectCanType,
                         ::testing::Values(CanTypeCase{"3", 3}, CanTypeCase{"4", 4}, CanTypeCase{"21", 21},
                                           CanTypeCase{"7", 21}, CanTypeCase{"x", 21}),
                         [](const auto& info) { return std::string("Type_") + info.param.type; });

// present holds the attribute names expected from the reader. The comparison is on whole vectors,
// so order, number and spelling all count.
struct PresentAttributesCase {
    const char* name;
    const char* element;
    Step::Type type;
    std::vector<std::string> present;
};

class ProjectLinkAttributes : public ::testing::TestWithParam<PresentAttributesCase> {};

// The loader changes only the settings a link element names, so the reader lists exactly the known
// attributes it met, in document order, and passes over the others.
TEST_P(ProjectLinkAttributes, ListsTheKnownAttributesPresentInDocumentOrder) {
    Document document;
    ASSERT_TRUE(ProjectFile::Parse(std::string("<Project LanguageType=\"English\"><CommunicationConfigure>") +
                                       GetParam().element + "</CommunicationConfigure></Project>",
                                   1, document));
    ASSERT_EQ(document.steps.size(), 1u);
    EXPECT_EQ(document.steps[0].type, GetParam().type);
    EXPECT_EQ(document.steps[0].present, GetParam().present);
}

// Names are matched whole and per element. Type2 does not count as Type, and COM and BaudRate are
// known for a serial port but not for USB, which leaves that list empty although the step is still
// made.
INSTANTIATE_TEST_SUITE_P(
    Elements, ProjectLinkAttributes,
    ::testing::Values(
        PresentAttributesCase{"SerialPartial",
                              "<SerialPort ResendCount=\"2\" Colour=\"red\" COM=\"3\" FrameTimeout=\"9\" />",
                              Step::Type::kSerial,
                              {"ResendCount", "COM", "FrameTimeout"}},
        PresentAttributesCase{"CanWithoutType",
                              "<Canbus BaudRate=\"125\" Type2=\"4\" CommunicationTimeout=\"80\" />",
                              Step::Type::kCan,
                              {"BaudRate", "CommunicationTimeout"}},
        PresentAttributesCase{"UsbUnknownOnly", "<USB COM=\"1\" BaudRate=\"9600\" />", Step::Type::kUsb, {}}),
    [](const ::testing::TestParamInfo<PresentAttributesCase>& info) { return info.param.name; });

TEST(ProjectFileReader, RefusesWhatIsNotAProject) {
    Document document;
    // One step is put in beforehand and must still be the only one after all four refusals, so a
    // failed Parse or Read may neither clear the document nor add to it.
    document.steps.push_back({});
    EXPECT_FALSE(ProjectFile::Parse("<Projekt LanguageType=\"English\" />", 1, document));
    EXPECT_FALSE(ProjectFile::Parse("<Project LanguageType=\"English\"><NetBus>", 1, document));
    const auto folder = TempFolder();
    const auto big = folder / "big.RZMProj";
    {
        // The inner block closes the stream, which flushes the file before its size is measured.
        std::ofstream out(big, std::ios::binary);
        const std::string head = "<Project LanguageType=\"English\"><!--";
        // The file comes out at exactly 4 MiB plus one byte. The head takes 36 bytes and the tail
        // 13, so 4194305 - 36 - 13 = 4194256 fill characters are written. The XML is well formed,
        // which leaves the size as the ground for refusal. Changing the tail means changing the
        // 13; the size assertion below catches a mismatch.
        out << head << std::string(4u * 1024u * 1024u + 1u - head.size() - 13u, 'x') << "--></Project>";
    }
    ASSERT_EQ(std::filesystem::file_size(big), 4u * 1024u * 1024u + 1u);
    EXPECT_FALSE(ProjectFile::Read(big, 1, document));
    EXPECT_FALSE(ProjectFile::Read(folder / "missing.RZMProj", 1, document));
    EXPECT_EQ(document.steps.size(), 1u);
}

// The elements are never closed. With 300 of them the expected reason is the nesting depth and not
// the absent end tags, so the depth has to be noticed before the end of the text is judged.
std::string OpenedElements(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    return text;
}

// The byte offsets in the reasons belong to these exact texts. The truncated one is 69 bytes long
// and stops at its last byte, index 68; the unclosed root is 40 bytes long and gives 39; the
// non-XML text has 11 bytes and gives 11, just past its end. Editing a text moves its offset.
struct UnreadableCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> reasonParts;  // the reason names each of these
};

class UnreadableProject : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableProject, SaysWhyAndLeavesTheDocumentUntouched) {
    const UnreadableCase& c = GetParam();
    const auto path = TempFolder() / (std::string(c.name) + ".RZMProj");
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // closed and complete before Read opens it.
    std::ofstream(path, std::ios::binary) << c.bytes;
    Document document;
    document.steps.push_back({});
    std::string error;
    EXPECT_FALSE(ProjectFile::Read(path, ProjectFile::kEnglish, document, &error));
    EXPECT_EQ(document.steps.size(), 1u);
    // Each part is searched for separately, so the wording around it may change without breaking
    // the test. The whole reason is printed when a part is not found.
    for (const std::string& part : c.reasonParts) EXPECT_NE(error.find(part), std::string::npos) << error;
}

// The parser stops where the text runs out: the offsets are at its end.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableProject,
    ::testing::Values(
        UnreadableCase{"Empty", "", {"is empty"}},
        UnreadableCase{"NotXml", "PK\x03\x04 binary", {"No document element found", "(byte 11)"}},
        UnreadableCase{"Truncated",
                       "<Project LanguageType=\"English\"><NetBus LanType=\"1\"><Inverter Type=\"x",
                       {"Error parsing element attribute", "(byte 68)"}},
        UnreadableCase{"UnclosedRoot", "<Project LanguageType=\"English\"><NetBus>",
                       {"Start-end tags mismatch", "(byte 39)"}},
        UnreadableCase{"ForeignRoot", "<Projekt LanguageType=\"English\" />", {"\"Projekt\"", "\"Project\""}},
        UnreadableCase{"TooDeep", OpenedElements(300),
                       {"nested deeper"}}),
    [](const auto& info) { return std::string(info.param.name); });

// An extension other than .RZMProj is kept and added to, not replaced: plant.xml becomes
// plant.xml.RZMProj.
TEST(ProjectFileWriter, AppendsTheExtensionOnlyWhenMissing) {
    EXPECT_EQ(ProjectFile::WithExtension("/tmp/plant"), std::filesystem::path("/tmp/plant.RZMProj"));
    EXPECT_EQ(ProjectFile::WithExtension("/tmp/plant.RZMProj"), std::filesystem::path("/tmp/plant.RZMProj"));
    EXPECT_EQ(ProjectFile::WithExtension("/tmp/plant.xml"), std::filesystem::path("/tmp/plant.xml.RZMProj"));
}

TEST(ProjectFileWriter, AFailedSaveLeavesThePreviousProject) {
    const auto folder = TempFolder();
    const auto path = folder / "plant.RZMProj";
    ASSERT_TRUE(ProjectFile::Write(path, TwoStations(1)));
    const std::string before = ReadAll(path);

    // The system refuses to write more than 64 bytes into any file: the save fails part-way.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write call returns an error instead, and that is the failure the writer
    // has to handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowering just the soft limit lets the process raise it again afterwards without privileges.
    // 64 bytes is too little for any project here: the XML declaration and the root line alone
    // take 41 + 36 = 77 bytes.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, because the limit holds for the whole process and
    // would also cut off test output that goes to a file. A CAN project is used so that its text
    // differs from the serial one already saved.
    const bool written = ProjectFile::Write(path, TwoStations(2));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadAll(path), before);
    // One entry means that the failed save left no partial or temporary file beside the project.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 1);
}

TEST(ProjectFileWriter, AttributeTextsStayText) {
    ProjectSnapshot project = TwoStations(1);
    project.stations[0].type = "A \"quoted\" & <odd> type";
    Document document;
    ASSERT_TRUE(ProjectFile::Parse(ProjectFile::Format(project), 1, document));
    // Step 2 is the first station, after the serial link and the NetBus. The quotes, ampersand and
    // angle brackets must come back as characters and not end the attribute or open an element.
    EXPECT_EQ(document.steps[2].station.type, "A \"quoted\" & <odd> type");
}

// The station texts with all five characters XML gives a meaning, tabs and line ends are spelled
// escaped and a saved project reads them back equal.
TEST(ProjectFileWriter, StationTextsWithEveryXmlCharacterAreEscapedAndReadBackEqual) {
    // An XML reader turns a raw tab or line end inside an attribute into a space. Writing them as
    // &#9;, &#13; and &#10; is what lets them come back unchanged.
    const std::string odd = "a&b<c>d\"e'f\tg\r\nh";
    ProjectSnapshot project = TwoStations(1);
    project.stations[1].type = odd;
    project.stations[1].image = odd + ".png";
    project.stations[1].database = odd + ".db";
    const std::string text = ProjectFile::Format(project);
    EXPECT_NE(text.find("<Servo Type=\"a&amp;b&lt;c&gt;d&quot;e&apos;f&#9;g&#13;&#10;h\""), std::string::npos)
        << text;

    // This part goes through a real file, so the bytes written to disk and read again are covered
    // as well as the text in memory.
    const auto path = TempFolder() / "odd.RZMProj";
    ASSERT_TRUE(ProjectFile::Write(path, project));
    Document document;
    ASSERT_TRUE(ProjectFile::Read(path, ProjectFile::kEnglish, document));
    ASSERT_EQ(document.steps.size(), 7u);
    const ProjectStation& station = document.steps[3].station;
    EXPECT_EQ(station.type, project.stations[1].type);
    EXPECT_EQ(station.image, project.stations[1].image);
    EXPECT_EQ(station.database, project.stations[1].database);
}

// A project read with an empty parity attribute holds no parity character; saving it again must still
// give a file that reads, with the attribute empty as before.
TEST(ProjectFileWriter, AnEmptyParityIsWrittenBackEmpty) {
    ProjectSnapshot project = TwoStations(1);
    // The missing parity is a zero character. The writer must give an empty attribute for it; a
    // zero byte placed in the text would not be valid XML.
    project.settings.serial.parity = '\0';
    const std::string text = ProjectFile::Format(project);
    EXPECT_NE(text.find(" Check=\"\" "), std::string::npos) << text;
    Document document;
    ASSERT_TRUE(ProjectFile::Parse(text, ProjectFile::kEnglish, document));
    ASSERT_FALSE(document.steps.empty());
    EXPECT_EQ(document.steps[0].serial.parity, '\0');
    // The baud rate shows that the attributes around the empty one are still read.
    EXPECT_EQ(document.steps[0].serial.baudRate, 19200);
}

struct StationAddressCase {
    const char* name;
    const char* text;
    std::optional<int32_t> address;  // none: the station is refused
};

class ProjectStationAddress : public ::testing::TestWithParam<StationAddressCase> {};

// Only a station the bus can address is taken; broadcast, reserved and unreadable texts are refused
// and keep their text for the message that names them.
TEST_P(ProjectStationAddress, TakesOnlyAddressesOneToTwoHundredFortySeven) {
    const StationAddressCase& c = GetParam();
    Document document;
    ASSERT_TRUE(ProjectFile::Parse(std::string("<Project LanguageType=\"English\"><NetBus LanType=\"1\">"
                                               "<Inverter Type=\"MD500\" MacAddress=\"") +
                                       c.text + "\" DataBase=\"DemoInverter.db\" /></NetBus></Project>",
                                   1, document));
    // A station with a refused address still produces its step, after the NetBus at index 0. The
    // refusal is carried by addressValid, so code that uses the steps must test this flag before
    // it takes the address.
    ASSERT_EQ(document.steps.size(), 2u);
    const Step& station = document.steps[1];
    EXPECT_EQ(station.addressText, c.text);
    EXPECT_EQ(station.addressValid, c.address.has_value());
    // The numeric address is compared just for accepted stations; for a refused one the test makes
    // no promise about its value.
    if (c.address) EXPECT_EQ(station.station.address, *c.address);
}

// 247 and 248 sit on either side of the upper edge. 256 and -1 would turn into 0 and 255 if cut to
// a byte, 2147483648 is one more than an int32 can hold, and 5x must not be taken as 5.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ProjectStationAddress,
    ::testing::Values(StationAddressCase{"One", "1", 1}, StationAddressCase{"Last", "247", 247},
                      StationAddressCase{"Middle", "58", 58}, StationAddressCase{"Broadcast", "0", {}},
                      StationAddressCase{"Reserved", "248", {}}, StationAddressCase{"ByteMax", "255", {}},
                      StationAddressCase{"Byte", "256", {}}, StationAddressCase{"Negative", "-1", {}},
                      StationAddressCase{"Large", "99999", {}},
                      StationAddressCase{"PastInt32", "2147483648", {}},
                      StationAddressCase{"Letters", "abc", {}},
                      StationAddressCase{"DigitsThenText", "5x", {}}, StationAddressCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<StationAddressCase>& info) { return info.param.name; });

// The same text is given to every timing attribute, and the three numbers are what each range
// makes of it.
struct TimingCase {
    const char* name;
    const char* value;
    int32_t timeoutMs;
    int32_t frameTimeoutMs;
    int32_t resendCount;
};

class ProjectTiming : public ::testing::TestWithParam<TimingCase> {};

// A timing value is held to its range (timeout 50-10000 ms, frame timeout 1-1000 ms, resends 1-10)
// for every link element, so a damaged project cannot stall polling.
TEST_P(ProjectTiming, IsHeldToItsRange) {
    const TimingCase& c = GetParam();
    // A std::string is needed because the XML below is joined with +, which does not work between
    // two string literals.
    const std::string v = c.value;
    Document document;
    ASSERT_TRUE(
        ProjectFile::Parse("<Project LanguageType=\"English\"><CommunicationConfigure>"
                           "<SerialPort CommunicationTimeout=\"" +
                               v + "\" FrameTimeout=\"" + v + "\" ResendCount=\"" + v +
                               "\" />"
                               "<Canbus CommunicationTimeout=\"" +
                               v + "\" ResendCount=\"" + v +
                               "\" />"
                               "<USB CommunicationTimeout=\"" +
                               v + "\" ResendCount=\"" + v +
                               "\" />"
                               "</CommunicationConfigure></Project>",
                           1, document));
    // Each link element gives its own step, in document order: serial, CAN, USB. Serial alone is
    // checked for a frame timeout.
    ASSERT_EQ(document.steps.size(), 3u);
    EXPECT_EQ(document.steps[0].serial.timeoutMs, c.timeoutMs);
    EXPECT_EQ(document.steps[0].serial.frameTimeoutMs, c.frameTimeoutMs);
    EXPECT_EQ(document.steps[0].serial.resendCount, c.resendCount);
    EXPECT_EQ(document.steps[1].can.timeoutMs, c.timeoutMs);
    EXPECT_EQ(document.steps[1].can.resendCount, c.resendCount);
    EXPECT_EQ(document.steps[2].usb.timeoutMs, c.timeoutMs);
    EXPECT_EQ(document.steps[2].usb.resendCount, c.resendCount);
}

// Text that is not a number ends at the lower bounds, the same as zero. 7 is below the timeout
// minimum and becomes 50 there, but stays 7 for the frame timeout and the resends. 500 fits both
// timeouts and is cut to 10 resends.
INSTANTIATE_TEST_SUITE_P(Values, ProjectTiming,
                         ::testing::Values(TimingCase{"Int32Max", "2147483647", 10000, 1000, 10},
                                           TimingCase{"Negative", "-5", 50, 1, 1},
                                           TimingCase{"Zero", "0", 50, 1, 1},
                                           TimingCase{"Letters", "abc", 50, 1, 1},
                                           TimingCase{"InRange", "7", 50, 7, 7},
                                           TimingCase{"Ordinary", "500", 500, 500, 10}),
                         [](const ::testing::TestParamInfo<TimingCase>& info) { return info.param.name; });

}  // namespace
