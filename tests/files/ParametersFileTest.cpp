/*
 * Checks the parameters file in both directions: sets are turned into XML text or written to disk,
 * then parsed again and compared. Summary flattens a set into one line, so a whole set can be
 * compared with a single string in the tables. Sets come from three sources: TwoGroups builds one
 * by hand, SmallDevice supplies device data to export from, and the reader cases spell out XML
 * text. Tests that touch the disk work in a TempFolder, which takes its files with it when it goes
 * out of scope. Refused input is checked as closely as accepted input, since a failed read must
 * leave the caller's set alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "files/ParametersFile.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    // mkdtemp replaces the X characters inside the buffer it is given, so the pattern has to be a
    // modifiable string and not a literal.
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "drivedesk-files-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
    // Sorted because a directory iterator promises no order. Folders are listed along with files,
    // but their contents are not.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path path;
};

// Binary mode keeps each \r\n as it is on disk, which the byte comparisons need. A file that
// cannot be opened gives an empty string, not an error.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// line already finds the whole file. Old content is cut off first.
void SetFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// "station|type|database|GROUP:code=value@address,...|..." — compact enough for a table.
std::string Summary(const ParameterSet& set) {
    // For example, a code F00.01 with value 50 at address 1 becomes "F00.01=50@1", and an empty
    // group F01 ends as "|F01:". The missing list and the value texts are not part of the line, so
    // tests that care about them compare them separately.
    std::string s = std::to_string(set.station) + "|" + set.deviceType + "|" + set.dataBase;
    for (const auto& group : set.groups) {
        s += "|" + group.code + ":";
        for (size_t i = 0; i < group.functionCodes.size(); ++i) {
            const auto& code = group.functionCodes[i];
            if (i > 0) s += ",";
            s += code.functionCode + "=" + std::to_string(code.value) + "@" +
                 std::to_string(code.registerAddress);
        }
    }
    return s;
}

// The fields of an entry are code, address and value, in that order: F00.01 has address 1 and
// value 50. The value 65535 is the largest a 16-bit register holds, and the empty group F01 shows
// that a group without codes survives writing and reading.
ParameterSet TwoGroups() {
    ParameterSet set;
    set.station = 3;
    set.deviceType = "DD300 Inverter";
    set.dataBase = "DemoInverter.db";
    set.groups.push_back({"F00", {{"F00.01", 1, 50}, {"F00.02", 2, 65535}}});
    set.groups.push_back({"F01", {}});
    return set;
}

TEST(ParametersFileWriter, WritesTheExactTextWithCrLfLineEnds) {
    // The comparison is exact to the byte, so the space behind the first and third lines and the
    // double spaces inside the tags belong to the format.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \r\n"
        "<Parameters>\r\n"
        "<Infor MacAddress=\"3\" DeviceType=\"DD300 Inverter\" DataBase=\"DemoInverter.db\"/> \r\n"
        "<Group GroupName=\"F00\"  >\r\n"
        "<FunCode FunCodeName=\"F00.01\"  value=\"50\" registeraddr=\"1\" />\r\n"
        "<FunCode FunCodeName=\"F00.02\"  value=\"65535\" registeraddr=\"2\" />\r\n"
        "</Group>\r\n"
        "<Group GroupName=\"F01\"  >\r\n"
        "</Group>\r\n"
        "</Parameters>\r\n";
    EXPECT_EQ(ParametersFile::Text(TwoGroups()), expected);
}

TEST(ParametersFileWriter, NamesWithXmlCharactersReadBackAsWritten) {
    ParameterSet set = TwoGroups();
    set.deviceType = "A&B \"<Servo>\"";
    set.dataBase = "电机.db";
    ParameterSet read;
    ASSERT_TRUE(ParametersFile::Parse(ParametersFile::Text(set), read));
    EXPECT_EQ(read.deviceType, set.deviceType);
    EXPECT_EQ(read.dataBase, set.dataBase);
}

// Every text the file holds, with all five characters XML gives a meaning, tabs and line ends, is
// spelled escaped and reads back equal.
TEST(ParametersFileWriter, TextsWithEveryXmlCharacterAreEscapedAndReadBackEqual) {
    // Tab and line ends must become numeric references. An XML parser turns them into spaces when
    // they stand bare in an attribute, and the text would then not read back equal.
    const std::string odd = "a&b<c>d\"e'f\tg\r\nh";
    const std::string escaped = "a&amp;b&lt;c&gt;d&quot;e&apos;f&#9;g&#13;&#10;h";
    ParameterSet set = TwoGroups();
    set.deviceType = odd;
    set.dataBase = odd + ".db";
    set.groups[0].code = "<'&'>";
    set.groups[0].functionCodes[0].functionCode = odd;
    // The names are joined with commas, which stay plain while the names around them are escaped.
    set.missing = {"F\"1'", "<F2>"};
    const std::string text = ParametersFile::Text(set);
    EXPECT_NE(text.find("DeviceType=\"" + escaped + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("GroupName=\"&lt;&apos;&amp;&apos;&gt;\""), std::string::npos) << text;
    EXPECT_NE(text.find("Missing=\"F&quot;1&apos;,&lt;F2&gt;\""), std::string::npos) << text;

    TempFolder folder;
    const std::string path = folder.File("odd.parameters");
    ASSERT_TRUE(ParametersFile::Write(path, set));
    ParameterSet read;
    ASSERT_TRUE(ParametersFile::Read(path, read));
    EXPECT_EQ(Summary(read), Summary(set));
    // Compared on its own because Summary says nothing about the missing list.
    EXPECT_EQ(read.missing, set.missing);
}

// XML 1.0 cannot carry control characters such as \x01 at all: they are written as U+FFFD, so the file
// still reads.
TEST(ParametersFileWriter, ControlCharactersBecomeReplacementCharacters) {
    ParameterSet set = TwoGroups();
    // The literal is split because a hex escape takes in all the hex digits that follow, so
    // "\x01300" would be read as one character.
    set.deviceType = "DD\x01" "300";
    ParameterSet read;
    ASSERT_TRUE(ParametersFile::Parse(ParametersFile::Text(set), read));
    // The three bytes EF BF BD are U+FFFD in UTF-8, so one control byte grows into three.
    EXPECT_EQ(read.deviceType, "DD\xEF\xBF\xBD" "300");
}

TEST(ParametersFileWriter, ReplacesAnOldFileWholeAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string path = folder.File("drive.parameters");
    // The old file is far longer than the new one. Writing over it without cutting it off would
    // leave a tail of x characters, which the byte comparison would catch.
    SetFileBytes(path, std::string(100000, 'x'));
    ASSERT_TRUE(ParametersFile::Write(path, TwoGroups()));
    EXPECT_EQ(FileBytes(path), ParametersFile::Text(TwoGroups()));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"drive.parameters"});
}

TEST(ParametersFileWriter, FailedWriteKeepsWhatWasThere) {
    TempFolder folder;
    // A folder where the file should go cannot be replaced by a file.
    const std::string blocked = folder.File("blocked.parameters");
    // The names checked at the end also prove that the failed write left no temporary file beside
    // the folder.
    fs::create_directory(blocked);
    std::string error;
    EXPECT_FALSE(ParametersFile::Write(blocked, TwoGroups(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"blocked.parameters"});

    // Here the parent folder does not exist, so there is nowhere to write at all.
    EXPECT_FALSE(ParametersFile::Write(folder.File("missing/drive.parameters"), TwoGroups(), &error));
}

TEST(ParametersFileWriter, AppendsTheExtensionOnlyWhenMissing) {
    // The extension counts only at the very end and only in lower case, so "drive.PARAMETERS" gets
    // a second one. The dot in the folder name a.b must not be mistaken for an extension.
    const std::pair<std::string, std::string> cases[] = {
        {"drive", "drive.parameters"},
        {"drive.parameters", "drive.parameters"},
        {"drive.PARAMETERS", "drive.PARAMETERS.parameters"},
        {"drive.parameters.bak", "drive.parameters.bak.parameters"},
        {"/tmp/a.b/drive", "/tmp/a.b/drive.parameters"},
    };
    for (const auto& [chosen, expected] : cases)
        EXPECT_EQ(ParametersFile::WithExtension(chosen), expected) << chosen;
}

struct ReadCase {
    const char* name;
    std::string text;
    bool ok;
    std::string summary;  // of the set after reading; the untouched set on failure
};

// GoogleTest finds this overload through the namespace of ReadCase, so the two must stay together.
// Without it a failure would print the fields of the case instead of its short name.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// The name becomes part of the test name, so it has to be unique within the table and made of
// letters, digits or underscores.
std::string PrintCaseName(const testing::TestParamInfo<ReadCase>& info) {
    return info.param.name;
}

class ParametersFileReader : public testing::TestWithParam<ReadCase> {};

TEST_P(ParametersFileReader, Interprets) {
    ParameterSet set;
    set.station = 99;  // shows whether a refused text left the set alone
    ASSERT_EQ(ParametersFile::Parse(GetParam().text, set), GetParam().ok);
    EXPECT_EQ(Summary(set), GetParam().summary);
}

// A function code belongs to the last named group met before it, even when that group is already
// closed: B stands outside G1 and is still listed there. Numbers are read as decimal up to the
// first other character, so "0x10" gives 0, "12abc" gives 12 and " 5" gives 5. Group names are cut
// by bytes: "F01ééé" has 3 + 6 bytes, and seven of them leave "F01éé". Accepted texts without an
// Infor element show station 0, so the old 99 is replaced, while refused ones keep it.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParametersFileReader,
    testing::Values(
        ReadCase{"WrittenFile", ParametersFile::Text(TwoGroups()), true,
                 "3|DD300 Inverter|DemoInverter.db|F00:F00.01=50@1,F00.02=65535@2|F01:"},
        ReadCase{"FunCodeBeforeAnyGroupSkipped",
                 R"(<Parameters><FunCode FunCodeName="F9" value="1" registeraddr="2"/>
                    <Group GroupName="F00"><FunCode FunCodeName="F00.00" value="7" registeraddr="0"/></Group>
                    </Parameters>)",
                 true, "0|||F00:F00.00=7@0"},
        ReadCase{"GroupCodeCutAtSevenBytes",
                 R"(<Parameters><Group GroupName="ABCDEFGHIJ"/><Group GroupName="F01ééé"/></Parameters>)",
                 true, "0|||ABCDEFG:|F01éé:"},
        ReadCase{"NestedElementsWalkedInDocumentOrder",
                 R"(<Parameters><Other x="1"><Group GroupName="G1"><Wrap><FunCode FunCodeName="A" value="-3"
                    registeraddr="0x10"/></Wrap></Group></Other><FunCode FunCodeName="B" value="12abc"
                    registeraddr=" 5"/></Parameters>)",
                 true, "0|||G1:A=-3@0,B=12@5"},
        ReadCase{
            "GroupWithoutAttributesIsNoGroup",
            R"(<Parameters><Group><FunCode FunCodeName="A" value="1" registeraddr="1"/></Group></Parameters>)",
            true, "0||"},
        ReadCase{"RootNotParameters", R"(<Project><Group GroupName="F00"/></Project>)", false, "99||"},
        ReadCase{"NotXml", "<Parameters><Group", false, "99||"}, ReadCase{"Empty", "", false, "99||"}),
    PrintCaseName);

TEST(ParametersFileRead, RefusesEmptyAndOversizedFiles) {
    TempFolder folder;
    ParameterSet set;
    std::string error;
    SetFileBytes(folder.File("empty.parameters"), "");
    EXPECT_FALSE(ParametersFile::Read(folder.File("empty.parameters"), set, &error));
    EXPECT_FALSE(ParametersFile::Read(folder.File("absent.parameters"), set, &error));

    // A valid file padded to the limit reads; one byte more does not.
    const std::string text = ParametersFile::Text(TwoGroups());
    // Spaces behind the closing root tag are allowed in XML, so the padding changes the size of
    // the file but not its meaning.
    const std::string atLimit = text + std::string(ParametersFile::kMaxFileBytes - text.size(), ' ');
    SetFileBytes(folder.File("limit.parameters"), atLimit);
    EXPECT_TRUE(ParametersFile::Read(folder.File("limit.parameters"), set, &error)) << error;
    EXPECT_EQ(set.groups.size(), 2u);
    SetFileBytes(folder.File("over.parameters"), atLimit + " ");
    // A new set is needed here, because the one above already holds two groups and could not show
    // that the refused file added nothing.
    ParameterSet untouched;
    EXPECT_FALSE(ParametersFile::Read(folder.File("over.parameters"), untouched, &error));
    EXPECT_TRUE(untouched.groups.empty());
}

// A device data of two groups; F01.01 is listed in both, as a code can be.
struct SmallDevice {
    // The device data owns the records, and the groups only point to them, so b is one record seen
    // from two groups. In the summaries the addresses appear in decimal: 0x0101 is 257 and 0x0102
    // is 258.
    SmallDevice() {
        auto addParameter = [&](const char* code, int32_t address, int32_t initial, int32_t last) {
            auto record = std::make_unique<ParameterRecord>();
            record->functionCode = code;
            record->registerAddress = address;
            record->initialValue = initial;
            record->minimum = 0;
            record->maximum = 1000;
            record->lastValue = last;
            return data.parameters.Append(std::move(record));
        };
        ParameterRecord* a = addParameter("F00.00", 0x0000, 10, 20);
        // 5000 lies above the maximum of 1000. Exporting through ExportValue therefore falls back
        // to the initial 30, while a test that takes the last value directly gets 5000.
        ParameterRecord* b = addParameter("F01.01", 0x0101, 30, 5000);  // last value out of range
        ParameterRecord* c = addParameter("F01.02", 0x0102, 40, 41);
        auto f00 = std::make_unique<ParameterGroup>();
        f00->code = "F00";
        f00->parameters = {a, b};
        auto f01 = std::make_unique<ParameterGroup>();
        f01->code = "F01";
        f01->parameters = {b, c};
        data.groups.Append(std::move(f00));
        data.groups.Append(std::move(f01));
    }
    DeviceData data;
};

TEST(ParametersFileFromDeviceData, ExportsLastValuesAndInitialValuesOutOfRange) {
    SmallDevice device;
    const ParameterSet set =
        ParametersFile::FromDeviceData(device.data, 4, "T", "t.db", ParametersFile::ExportValue);
    // F00.00 and F01.02 are within 0 to 1000 and keep their last values, 20 and 41. F01.01 appears
    // in both groups, each time with its initial value.
    EXPECT_EQ(Summary(set), "4|T|t.db|F00:F00.00=20@0,F01.01=30@257|F01:F01.01=30@257,F01.02=41@258");
}

// The filter is asked about each code, not about the group, so F00 stays in the set although none
// of its codes pass.
TEST(ParametersFileFromDeviceData, IncludeChoosesCodesAndKeepsEmptyGroups) {
    SmallDevice device;
    const auto onlyF01_02 = [](const ParameterGroup&, const ParameterRecord& r) {
        return r.functionCode == "F01.02";
    };
    // Returns the last value without a look at the limits, unlike ExportValue.
    const auto raw = [](const ParameterRecord& r) { return r.lastValue.load(); };
    const ParameterSet set = ParametersFile::FromDeviceData(device.data, 1, "T", "t.db", raw, onlyF01_02);
    EXPECT_EQ(Summary(set), "1|T|t.db|F00:|F01:F01.02=41@258");
    // Find looks up by register address and gives a null pointer for a code that was left out. The
    // assert keeps the next line from following such a pointer.
    ASSERT_NE(set.Find(0x0102), nullptr);
    EXPECT_EQ(set.Find(0x0102)->value, 41);
    EXPECT_EQ(set.Find(0x0000), nullptr);
}

// Runs the whole path from device data through the extension and the disk back to a set. The
// summary is compared with the set that was exported, so the values are those after the fallback
// for F01.01.
TEST(ParametersFileRoundTrip, WrittenFileReadsBackTheSameSet) {
    TempFolder folder;
    SmallDevice device;
    const ParameterSet written = ParametersFile::FromDeviceData(device.data, 247, "DS200 Servo",
                                                                "DemoServo.db", ParametersFile::ExportValue);
    const std::string path = ParametersFile::WithExtension(folder.File("servo"));
    ASSERT_TRUE(ParametersFile::Write(path, written));
    ParameterSet read;
    ASSERT_TRUE(ParametersFile::Read(path, read));
    EXPECT_EQ(Summary(read), Summary(written));
}

TEST(ParametersFileMissing, APartialSetNamesItsMissingCodesOnTheRootAndReadsThemBack) {
    ParameterSet partial = TwoGroups();
    partial.missing = {"F00.03", "F01.00"};
    const std::string text = ParametersFile::Text(partial);
    EXPECT_NE(text.find("<Parameters Missing=\"F00.03,F01.00\">\r\n"), std::string::npos) << text;
    ParameterSet read;
    ASSERT_TRUE(ParametersFile::Parse(text, read));
    EXPECT_EQ(read.missing, partial.missing);
    // Summary leaves the missing list out, so equality here means station, names, groups and codes
    // are the same as without the mark.
    EXPECT_EQ(Summary(read), Summary(TwoGroups())) << "the mark changes nothing else";

    // Reads into the set that still holds two missing codes from the parse above. A reader that
    // only added to the list, or skipped it when the attribute is absent, would fail on the next
    // line.
    ASSERT_TRUE(ParametersFile::Parse(ParametersFile::Text(TwoGroups()), read));
    EXPECT_TRUE(read.missing.empty());
    EXPECT_EQ(ParametersFile::Text(TwoGroups()).find("Missing"), std::string::npos);
}

// Which codes of the small device hold a known value, and what the written file must then say.
struct KnownCase {
    const char* name;
    std::vector<std::string> known;  // codes with a value (their last value); the rest are unknown
    std::string summary;             // the set's codes, as Summary gives them
    std::string missingAttribute;    // the root's Missing attribute; empty: none
};

class ParametersFileKnownValues : public ::testing::TestWithParam<KnownCase> {};

TEST_P(ParametersFileKnownValues, WritesOnlyKnownCodesAndNamesTheOthersMissing) {
    const KnownCase& c = GetParam();
    SmallDevice device;
    // An empty optional stands for an unknown value, which differs from a known value of 0. The
    // return type is written out because the two return statements have different types.
    const auto known = [&](const ParameterGroup&, const ParameterRecord& r) -> std::optional<int32_t> {
        for (const std::string& code : c.known) {
            if (code == r.functionCode) return r.lastValue.load();
        }
        return std::nullopt;
    };
    const ParameterSet set = ParametersFile::FromKnownValues(device.data, 4, "T", "t.db", known);
    EXPECT_EQ(Summary(set), c.summary);
    const std::string text = ParametersFile::Text(set);
    if (c.missingAttribute.empty()) {
        EXPECT_EQ(text.find("Missing"), std::string::npos) << text;
    } else {
        EXPECT_NE(text.find("<Parameters Missing=\"" + c.missingAttribute + "\">\r\n"), std::string::npos) << text;
    }
    // What the file says reads back whole: the same codes, the same missing list.
    ParameterSet read;
    ASSERT_TRUE(ParametersFile::Parse(text, read));
    EXPECT_EQ(Summary(read), c.summary);
    EXPECT_EQ(read.missing, set.missing);
    // A code must be in one place only: with its value in a group, or by name in the missing list.
    for (const std::string& code : read.missing) {
        for (const auto& group : read.groups) {
            for (const auto& entry : group.functionCodes) EXPECT_NE(entry.functionCode, code) << "listed and missing";
        }
    }
}

// Known values are written as they are, so F01.01 shows 5000 and not the initial 30. When it is
// unknown, it drops out of both groups but is named once. The missing names follow the order in
// which the groups first mention them, and a group that loses all its codes is still written.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParametersFileKnownValues,
    ::testing::Values(
        KnownCase{"EveryCodeKnown", {"F00.00", "F01.01", "F01.02"},
                  "4|T|t.db|F00:F00.00=20@0,F01.01=5000@257|F01:F01.01=5000@257,F01.02=41@258", ""},
        KnownCase{"OneUnknown", {"F00.00", "F01.01"},
                  "4|T|t.db|F00:F00.00=20@0,F01.01=5000@257|F01:F01.01=5000@257", "F01.02"},
        KnownCase{"ACodeOfTwoGroupsIsMissingOnce", {"F00.00", "F01.02"},
                  "4|T|t.db|F00:F00.00=20@0|F01:F01.02=41@258", "F01.01"},
        KnownCase{"NothingKnown", {}, "4|T|t.db|F00:|F01:", "F00.00,F01.01,F01.02"}),
    [](const ::testing::TestParamInfo<KnownCase>& info) { return std::string(info.param.name); });

TEST(ParametersFileKnownValues, CodesLeftOutByIncludeAreNeitherWrittenNorMissing) {
    SmallDevice device;
    // The filter looks at the group, which matters for F01.01: it is skipped under F00 but counted
    // under F01, so it still becomes missing. F00.00 belongs to F00 alone and is therefore not
    // mentioned anywhere.
    const auto onlyF01 = [](const ParameterGroup& g, const ParameterRecord&) { return g.code == "F01"; };
    const auto nothing = [](const ParameterGroup&, const ParameterRecord&) -> std::optional<int32_t> {
        return std::nullopt;
    };
    const ParameterSet set = ParametersFile::FromKnownValues(device.data, 4, "T", "t.db", nothing, onlyF01);
    EXPECT_EQ(set.missing, (std::vector<std::string>{"F01.01", "F01.02"}));
    EXPECT_EQ(Summary(set), "4|T|t.db|F00:|F01:");
}

// The text is kept beside the number, and neither trimming nor conversion may touch it: "12abc"
// stays whole although its number would be read as 12, and the spaces of " 7 " remain.
TEST(ParametersFileValueText, KeepsTheValueAsTheFileSpellsIt) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"12abc", "12abc"}, {"", ""}, {" 7 ", " 7 "}, {"1e3", "1e3"}, {"65538", "65538"}};
    for (const auto& [attribute, expected] : cases) {
        ParameterSet read;
        // The attribute goes into the XML unescaped, so the spellings in the table must not
        // contain quotes, ampersands or angle brackets.
        ASSERT_TRUE(ParametersFile::Parse(
            "<Parameters><Group GroupName=\"F00\"><FunCode FunCodeName=\"F00.00\" value=\"" + attribute +
                "\" registeraddr=\"0\"/></Group></Parameters>",
            read));
        ASSERT_EQ(read.groups.size(), 1u);
        ASSERT_EQ(read.groups[0].functionCodes.size(), 1u);
        EXPECT_EQ(read.groups[0].functionCodes[0].valueText, expected) << attribute;
    }
}

}  // namespace
