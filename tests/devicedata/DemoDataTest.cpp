/*
 * Checks the content of the demo databases by loading them through the same functions a caller
 * would use. The inverter and servo databases are tested for the rules their rows must keep:
 * addresses, limits, formats and names. The resource database is tested for its texts and their
 * places, and the Chinese databases are compared row by row with the plain ones. Last, the
 * catalogue is walked and each database it names is loaded. Tests read the demo folder in place,
 * except where choosing a language writes, which happens on a copy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "devicedata/DataBaseFolder.h"
#include "devicedata/DeviceCatalogue.h"
#include "devicedata/DeviceDataLoader.h"
#include "devicedata/DeviceRegisterTable.h"
#include "devicedata/LanguageResources.h"
#include "devicedata/LanguageTable.h"
#include "devicedata/ParameterDisplay.h"
#include "devicedata/SqliteDatabase.h"
#include "devicedata/TextIds.h"
#include "devicedata/ValueFormat.h"
#include "tests/devicedata/TempDatabase.h"

namespace {

const std::filesystem::path kDataBase = DRIVEDESK_DATABASE_DIR;

// Both ends belong to the range: 0x01A5 is inside, 0x01A6 is not.
bool IsSamplingRegister(int32_t address) {
    return address >= 0x0180 && address <= 0x01A5;
}

// Works for any list of pointers to records with a name, and keeps the order of the list, which a
// check on the first command relies on.
std::vector<std::string> Names(const auto& list) {
    std::vector<std::string> names;
    for (const auto& record : list) names.push_back(record->name);
    return names;
}

// Loads the inverter database anew for each test. A failed load is a fatal failure in SetUp, so
// GoogleTest skips the test body and no test runs on an empty entry.
class DemoInverterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(LoadDeviceDataFile(kDataBase, "DemoInverter.db", &entry, &error), 1) << error;
    }

    StationEntry entry;
    std::string error;
};

TEST_F(DemoInverterFixture, GroupsAndFunctionCodes) {
    const DeviceData& data = entry.Data();
    EXPECT_GE(data.groups.Count(), 12u);
    EXPECT_GE(data.GroupedParameterCount(), 300u);
    EXPECT_EQ(data.GroupedParameterCount(), data.parameters.Count());  // every code shown exactly once

    // Collects the formats in use; the comparison after the loop fails for a missing format as
    // well as for an unexpected one.
    std::set<std::string> formats;
    for (const auto& record : data.parameters) {
        SCOPED_TRACE(record->functionCode);
        formats.insert(record->formatCode);
        ASSERT_NE(record->group, nullptr);
        // Fgg.cc lives at gg * 0x100 + cc.
        int group = std::stoi(record->functionCode.substr(1, 2));
        // Both parts are read as decimal numbers. F01.02 gives 0x0102, but F10.12 gives 10 * 0x100
        // + 12 = 0x0A0C, not 0x1012.
        int index = std::stoi(record->functionCode.substr(4, 2));
        EXPECT_EQ(record->registerAddress, group * 0x100 + index);
        // Allows groups up to 47, which is 0x2F.
        EXPECT_LE(record->registerAddress, 0x2FFF);
        EXPECT_FALSE(IsSamplingRegister(record->registerAddress));
        EXPECT_LE(record->minimum, record->initialValue);
        EXPECT_LE(record->initialValue, record->maximum);
        // The default text is the display form of the initial value.
        EXPECT_EQ(FormatRawValue(record->formatCode, record->initialValue, record->minimum, record->maximum),
                  record->defaultText);
        auto texts = data.SelectTexts(record->registerAddress);
        if (!texts.empty()) {
            // Raw values count from 0 to the maximum and each needs its text, so a maximum of 2
            // goes with three texts. Parameters without a list are plain numbers and are passed
            // over.
            EXPECT_EQ(static_cast<int32_t>(texts.size()), record->maximum + 1);
        }
    }
    EXPECT_EQ(formats,
              (std::set<std::string>{"1", "2", "3", "4", "5", "6", "0.1", "0.01", "0.001", "0.0001"}));

    // The lookup takes a code or an address; both must lead to the same record, hence the
    // comparison of pointers.
    const ParameterRecord* f0102 = data.FindParameter(std::string_view("F01.02"));
    ASSERT_NE(f0102, nullptr);
    EXPECT_EQ(f0102->registerAddress, 0x0102);
    EXPECT_EQ(data.FindParameter(0x0102), f0102);

    const ParameterRecord* controlMode = data.FindParameter(0x0000);
    ASSERT_NE(controlMode, nullptr);
    // The raw value 1 picks the text from the select list instead of being formatted as a number.
    EXPECT_EQ(DisplayParameterValue(data, *controlMode, 1), "1: V/F control");
}

TEST_F(DemoInverterFixture, MonitorStateAlarmRunControlAndSettings) {
    const DeviceData& data = entry.Data();
    auto monitors = Names(data.monitorParams);
    // Only the presence of these names is required; the tables may hold more, in any order.
    for (const char* name : {"Output frequency", "Output current", "Output voltage", "DC bus voltage",
                             "Motor speed", "Output torque"}) {
        EXPECT_NE(std::find(monitors.begin(), monitors.end(), name), monitors.end()) << name;
    }
    auto commands = Names(data.operateWords);
    for (const char* name : {"Run", "Reverse run", "Forward jog", "Stop", "Fault reset"}) {
        EXPECT_NE(std::find(commands.begin(), commands.end(), name), commands.end()) << name;
    }
    ASSERT_GE(data.stateWords.Count(), 4u);
    ASSERT_GE(data.alarmWords.Count(), 1u);
    ASSERT_GE(data.selfDefs.Count(), 1u);

    // Gathers the addresses of all five tables for one common check. An address may occur more
    // than once, as the state indicators share a register.
    std::vector<int32_t> registers;
    for (const auto& r : data.monitorParams) registers.push_back(r->registerAddress);
    for (const auto& r : data.stateWords) registers.push_back(r->registerAddress);
    for (const auto& r : data.alarmWords) registers.push_back(r->registerAddress);
    for (const auto& r : data.operateWords) registers.push_back(r->registerAddress);
    for (const auto& r : data.selfDefs) registers.push_back(r->registerAddress);
    for (int32_t address : registers) {
        EXPECT_FALSE(IsSamplingRegister(address)) << address;
        // An address must have one meaning: a command or state register that was also a function
        // code would make a read or write of it ambiguous.
        EXPECT_EQ(data.FindParameter(address), nullptr)
            << "register " << address << " is also a function code";
    }
}

// Loads the same database through DeviceRegisterTable, which looks at it by register rather than
// by group, and then tries a file that is not there.
TEST(DemoRegisterTable, OffersTheSimulatorItsRegisterMap) {
    std::string error;
    auto table = DeviceRegisterTable::Load((kDataBase / "DemoInverter.db").string(), &error);
    ASSERT_TRUE(table.has_value()) << error;
    EXPECT_GE(table->FunctionCodes().size(), 300u);
    const auto* f0102 = table->FindFunctionCode(0x0102);
    ASSERT_NE(f0102, nullptr);
    EXPECT_EQ(f0102->functionCode, "F01.02");
    EXPECT_EQ(table->FindFunctionCode("F01.02"), f0102);
    // The start of the sampling range is no function code.
    EXPECT_EQ(table->FindFunctionCode(0x0180), nullptr);

    // The state records, at least four in the device data, come together here as one word with a
    // bit for each indicator.
    ASSERT_EQ(table->StateWords().size(), 1u);  // all indicators on one register
    EXPECT_GE(table->StateWords()[0].bits.size(), 4u);
    EXPECT_EQ(table->StateWordAddress(), table->StateWords()[0].address);
    ASSERT_TRUE(table->AlarmWordAddress().has_value());

    auto run = std::find_if(table->Commands().begin(), table->Commands().end(),
                            [](const auto& command) { return command.name == "Run"; });
    // Must be an ASSERT: the next line dereferences the iterator.
    ASSERT_NE(run, table->Commands().end());
    EXPECT_FALSE(table->CommandsAt(run->address).empty());
    ASSERT_FALSE(table->Settings().empty());
    EXPECT_NE(table->FindSetting(table->Settings()[0].address), nullptr);

    EXPECT_FALSE(DeviceRegisterTable::Load((kDataBase / "Missing.db").string(), &error).has_value());
    // The string still belongs to the successful load until this failed one fills it.
    EXPECT_EQ(error, "SQLITE_CANTOPEN[14]: unable to open database file");
    // SQLite can create a missing file when it opens one. A failed load must not leave an empty
    // database behind in the demo folder.
    EXPECT_FALSE(std::filesystem::exists(kDataBase / "Missing.db"));
}

TEST(DemoServo, LoadsWithItsOwnTables) {
    StationEntry entry;
    std::string error;
    ASSERT_EQ(LoadDeviceDataFile(kDataBase, "DemoServo.db", &entry, &error), 1) << error;
    const DeviceData& data = entry.Data();
    EXPECT_GE(data.groups.Count(), 5u);
    EXPECT_GE(data.GroupedParameterCount(), 40u);
    // The inverter has at least 300 codes, so staying below that shows that the servo brings its
    // own parameters and not the inverter's.
    EXPECT_LT(data.GroupedParameterCount(), 300u);
    EXPECT_FALSE(data.monitorParams.Empty());
    EXPECT_FALSE(data.stateWords.Empty());
    EXPECT_FALSE(data.operateWords.Empty());
}

TEST(DemoResource, EveryTextInBothLanguages) {
    constexpr size_t kTexts = 89;
    // Work on a copy: choosing a language writes into the database.
    devicedata_test::TempFolder folder;
    auto copy = folder.File("Resource.db");
    std::filesystem::copy_file(kDataBase / "Resource.db", copy);

    // The choice is stored in the database and read back by the load, so the switch has to come
    // first.
    ASSERT_TRUE(SwitchLanguage(LanguageTable::kEnglish, copy));
    LanguageTable english = LoadLanguageTable(copy);
    ASSERT_EQ(english.LoadError(), "");
    EXPECT_EQ(english.Language(), LanguageTable::kEnglish);
    ASSERT_EQ(english.Count(), kTexts);
    EXPECT_EQ(english.Text(14), "Connect");

    // Switches the same copy. The english table loaded before must keep its texts, which the
    // checks further down rely on.
    ASSERT_TRUE(SwitchLanguage(LanguageTable::kChinese, copy));
    LanguageTable chinese = LoadLanguageTable(copy);
    EXPECT_EQ(chinese.Language(), LanguageTable::kChinese);
    ASSERT_EQ(chinese.Count(), kTexts);
    EXPECT_EQ(chinese.Text(14), "连接");
    EXPECT_EQ(english.Text(27), "%1 of %2 function codes did not answer");
    EXPECT_EQ(english.Text(33), "(not in list)");
    for (const TextId::Named& text : TextId::kAll) {
        // A row kept for later holds its place.
        if (text.name.rfind("ID_RESERVED_", 0) == 0) continue;
        EXPECT_FALSE(english.Text(text.id).empty()) << text.id;
        EXPECT_FALSE(chinese.Text(text.id).empty()) << text.id;
    }
    EXPECT_EQ(english.Text(41), "Shown: the saved default link settings");
    // Ids start at 1, so 90 is the first one past the end and gives the fallback text.
    EXPECT_EQ(chinese.Text(static_cast<int>(kTexts) + 1), "Resource Database Error!");
}

// Texts are read by their row's place in the table: each named id must be the place of the row that
// carries its name, and every row must have a name in the code.
TEST(DemoResource, EveryNamedTextIdIsThePlaceOfItsRow) {
    SqliteDatabase db;
    db.Open((kDataBase / "Resource.db").string());
    std::vector<std::string> names;
    // The order by rowid defines the place: the first row read is id 1 and lands at index 0.
    for (SqliteQuery rows = db.ExecQuery("SELECT Name FROM Resource ORDER BY rowid"); !rows.Eof(); rows.NextRow()) {
        names.push_back(rows.GetStringField(0));
    }
    // Equal sizes catch a row without a name in the code; the loop below catches a name at the
    // wrong place.
    ASSERT_EQ(names.size(), std::size(TextId::kAll));
    for (const TextId::Named& text : TextId::kAll) {
        // The bounds come before the lookup, because an id of 0 would turn into a huge index once
        // 1 is taken off.
        ASSERT_GE(text.id, 1);
        ASSERT_LE(text.id, static_cast<int>(names.size()));
        EXPECT_EQ(names[static_cast<size_t>(text.id - 1)], text.name);
    }
    EXPECT_EQ(TextId::ID_MSG_BUSY, 19);
}

// The columns of each device table that hold texts. Everything else (registers, limits, formats,
// defaults, ids) is the same in a database and its Chinese twin.
struct TableTexts {
    const char* table;
    // Left out of the comparison of the two databases; all other columns must match.
    std::set<int> textColumns;
    // -1 for a table whose texts may read the same in both languages.
    int nameColumn;  // the text the window shows: Chinese in the twin
};
// Column numbers start at 0 and follow the order of the columns in the table, so inserting a
// column means changing them here.
const TableTexts kDeviceTables[] = {
    {"OverView", {2}, 2},       {"Parameter", {3, 12, 13}, 3}, {"SelectList", {4}, -1},
    {"MonitorParam", {1, 2, 4}, 2}, {"StateWord", {2}, 2},         {"AlarmWord", {2}, 2},
    {"OperateWord", {2}, 2},     {"SelfDef", {1}, 1},
};

// True when text holds a character of the CJK unified ideographs (U+4E00-U+9FFF: lead byte E4-E9).
bool HasChineseCharacter(const std::string& text) {
    // Adding on the left keeps this right for short texts: with size() - 2 an empty text would
    // wrap round to a huge bound.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        // char may be signed, and a lead byte would then be negative and miss the comparison
        // below.
        const auto lead = static_cast<unsigned char>(text[i]);
        // The second byte must be a UTF-8 continuation byte, 10xxxxxx. U+8FDE, for instance, is E8
        // BF 9E: E8 lies in the range and BF & C0 is 80.
        if (lead >= 0xE4 && lead <= 0xE9 && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) return true;
    }
    return false;
}

// The "N: " a select-list text starts with: its raw value, the same in both languages.
// "3: " of "3: Terminal"; empty for a text without its value in front (the fault texts).
std::string ValuePrefix(const std::string& text) {
    const size_t colon = text.find(": ");
    // The colon and the blank stay in the prefix, so a changed separator is noticed too.
    return colon == std::string::npos ? std::string() : text.substr(0, colon + 2);
}

// The parameter is the file name, which is the same in the plain and in the Chinese folder.
class DemoChineseTwin : public ::testing::TestWithParam<const char*> {};

// Reads each table from both databases in the same order and moves through them in step. Columns
// without texts must be equal, while the texts are only tested for Chinese characters, since their
// wording cannot be derived from the English.
TEST_P(DemoChineseTwin, HasTheSameRowsWithChineseTexts) {
    SqliteDatabase english;
    SqliteDatabase chinese;
    english.Open((kDataBase / GetParam()).string());
    chinese.Open((kDataBase / kChineseDeviceDatabaseFolder / GetParam()).string());
    for (const TableTexts& table : kDeviceTables) {
        SCOPED_TRACE(table.table);
        // Without a fixed order, row n of one database need not be the partner of row n of the
        // other.
        const std::string sql = std::string("Select * from ") + table.table + " order by rowid";
        SqliteTable plain = english.GetTable(sql);
        SqliteTable twin = chinese.GetTable(sql);
        // Fatal, because the loops below use the plain table's row and column counts for both.
        ASSERT_EQ(twin.NumRows(), plain.NumRows());
        ASSERT_EQ(twin.NumFields(), plain.NumFields());
        // Two empty tables would match and prove nothing.
        ASSERT_GT(plain.NumRows(), 0);
        for (int row = 0; row < plain.NumRows(); ++row) {
            plain.SetRow(row);
            twin.SetRow(row);
            // Names the row in a failure message; SelectList has no name column, so its text
            // column 4 is used.
            SCOPED_TRACE("row " + std::to_string(row) + ": " + plain.GetStringField(table.nameColumn < 0 ? 4 : table.nameColumn));
            for (int column = 0; column < plain.NumFields(); ++column) {
                if (table.textColumns.contains(column)) continue;
                // Null is compared separately, so the result does not hang on what text a null
                // field reads as.
                EXPECT_EQ(twin.FieldIsNull(column), plain.FieldIsNull(column)) << "column " << column;
                EXPECT_EQ(twin.GetStringField(column), plain.GetStringField(column)) << "column " << column;
            }
            if (table.nameColumn >= 0) {
                EXPECT_TRUE(HasChineseCharacter(twin.GetStringField(table.nameColumn)))
                    << twin.GetStringField(table.nameColumn);
            }
        }
        // Parameters have a second text, column 13, that must be Chinese in each row.
        if (std::string_view(table.table) == "Parameter") {
            for (int row = 0; row < plain.NumRows(); ++row) {
                twin.SetRow(row);
                EXPECT_TRUE(HasChineseCharacter(twin.GetStringField(13))) << twin.GetStringField(13);
            }
        }
        if (std::string_view(table.table) == "SelectList") {
            // More than 70 percent must be translated, reckoned in whole numbers: of 100 rows, 71
            // pass with 710 > 700 and 70 fail.
            int translated = 0;
            for (int row = 0; row < plain.NumRows(); ++row) {
                plain.SetRow(row);
                twin.SetRow(row);
                EXPECT_EQ(ValuePrefix(twin.GetStringField(4)), ValuePrefix(plain.GetStringField(4)));
                translated += HasChineseCharacter(twin.GetStringField(4)) ? 1 : 0;
            }
            // Texts such as "AI1" or "9600 bps" read the same in both languages; the rest are Chinese.
            EXPECT_GT(translated * 10, plain.NumRows() * 7) << translated << " of " << plain.NumRows();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, DemoChineseTwin, ::testing::Values("DemoInverter.db", "DemoServo.db"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // GoogleTest allows no dot in a test name, so the ending is cut off:
                             // DemoInverter.db becomes DemoInverter.
                             return name.substr(0, name.find('.'));
                         });

TEST(DemoChineseTwin, LoadsInChineseUnderThePlainName) {
    // Has to stand before the load and live as long as the test: folder and file name below are
    // the plain ones, and the language alone leads to the Chinese texts.
    devicedata_test::DeviceTextLanguageGuard chinese(LanguageTable::kChinese);
    StationEntry entry;
    std::string error;
    ASSERT_EQ(LoadDeviceDataFile(kDataBase, "DemoInverter.db", &entry, &error), 1) << error;
    const DeviceData& data = entry.Data();
    ASSERT_GT(data.groups.Count(), 0u);
    EXPECT_EQ(data.groups.At(0)->name, "基本功能参数");
    const ParameterRecord* first = data.FindParameter(int32_t{0x0000});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "电机控制方式");
    // The code is not a text to translate and stays as it is in the plain database.
    EXPECT_EQ(first->functionCode, "F00.00");
    std::vector<std::string> choices;
    for (const SelectListRecord* entryText : data.SelectTexts(0x0000)) choices.push_back(entryText->text);
    // The whole list in order, each text still starting with its raw value.
    EXPECT_EQ(choices, (std::vector<std::string>{"0: 无速度传感器矢量控制", "1: V/F控制", "2: 有速度传感器矢量控制"}));
    const std::vector<std::string> commands = Names(data.operateWords);
    EXPECT_EQ(commands.front(), "正转运行");
    EXPECT_NE(std::find(commands.begin(), commands.end(), "故障复位"), commands.end());
}

// Walks the whole catalogue, collecting kinds and link types as sets, so repeats fall together and
// the comparisons at the end are exact.
TEST(DemoCatalogue, OffersEveryLinkTypeAndLoadableDatabases) {
    DeviceCatalogue catalogue;
    std::string error;
    ASSERT_TRUE(catalogue.LoadCatalogue((kDataBase / "DeviceList.xml").string(), &error)) << error;
    std::set<std::string> kinds;
    std::set<std::string> linkTypes;
    bool twoTypes = false;
    for (const auto& group : catalogue.Groups()) {
        kinds.insert(group.kind);
        for (const auto& device : group.devices) {
            // One device can offer several links in a single field; each part is counted by
            // itself, and at least one device must offer two.
            auto parts = DeviceCatalogue::SplitLinkTypes(device.linkType);
            twoTypes = twoTypes || parts.size() == 2;
            linkTypes.insert(parts.begin(), parts.end());
            // A new entry for each device, so nothing from the one before can make a load look
            // good.
            StationEntry entry(device);
            // Not fatal, so one bad database does not hide the others.
            EXPECT_EQ(LoadDeviceDataFile(kDataBase, device.database, &entry, &error), 1)
                << device.database << error;
        }
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"Inventer", "Servo"}));
    EXPECT_EQ(linkTypes, (std::set<std::string>{"COM", "CANBUS", "USB"}));
    EXPECT_TRUE(twoTypes);
}

}  // namespace
