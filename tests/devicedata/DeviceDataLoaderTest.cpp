/*
 * Exercises the loading of a device's SQLite database into a StationEntry, and the lookups, copies
 * and display texts built on the loaded records. Tests that use the fixture's Load write a small
 * database file into a temporary folder, load it into the shared entry, and then check either the
 * records or the error text. A successful load returns 1, while a failed one returns 0, fills the
 * error string and is expected to leave the record lists empty. Further tests cover how file names
 * are checked, how the text language picks between two database files, and how several stations
 * share one read. The expected values rely on the column order of the schema, so a schema change
 * has to be carried into the INSERT statements here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <tuple>

#include "devicedata/DataBaseFolder.h"
#include "devicedata/DeviceDataLoader.h"
#include "devicedata/LanguageTable.h"
#include "devicedata/ParameterDetail.h"
#include "devicedata/ParameterDisplay.h"
#include "devicedata/StationList.h"
#include "tests/devicedata/TempDatabase.h"

namespace {

using devicedata_test::CreateDatabase;
using devicedata_test::DeviceSchema;
using devicedata_test::DeviceTextLanguageGuard;
using devicedata_test::TempFolder;

// Builds one INSERT that supplies all fourteen Parameter columns; callers vary the first four and
// the rest stay fixed, such as the range 0 to 100 and format code '1'. The code and name are
// placed between single quotes as they are, so they must not contain a single quote.
std::string ParameterRow(int id, const std::string& code, int address, const std::string& name = "P") {
    return "INSERT INTO Parameter VALUES (" + std::to_string(id) + ", '" + code + "', " +
           std::to_string(address) + ", '" + name + "', 0, 100, 5, '1', '0', '100', '5', 2, 'Hz', 'help');\n";
}

// GoogleTest makes a new fixture object for each test, so the folder, entry and error start fresh
// there. Within one test they are shared by repeated Load calls, which is how GroupingWalk shows
// that a later load replaces the earlier records.
class DeviceDataLoaderFixture : public ::testing::Test {
protected:
    // Creates a device database from the schema plus rows and loads it into entry.
    int32_t Load(const std::string& rows) {
        // The counter is raised before use, giving Device1.db, Device2.db and so on. A test that
        // loads several times thus gets a new file each time and does not run the schema again on
        // one that already has the tables.
        auto path = folder.File("Device" + std::to_string(++databases) + ".db");
        // The schema has to come first because the rows insert into the tables it creates.
        CreateDatabase(path, DeviceSchema() + rows);
        return LoadDeviceData(path.string(), &entry, &error);
    }

    std::vector<std::string> CodesOf(std::size_t group) const {
        std::vector<std::string> codes;
        const ParameterGroup* found = entry.Data().groups.At(group);
        if (found == nullptr) return codes;
        for (const ParameterRecord* record : found->parameters) codes.push_back(record->functionCode);
        return codes;
    }

    TempFolder folder;
    StationEntry entry;
    std::string error;
    int databases = 0;
};

// The columns the format leaves free keep no meaning; a display format and a fault-code mask come
// only from the optional columns named for them.
struct OptionalColumnCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and consist
    // of letters and digits, as GoogleTest requires.
    const char* name;
    const char* columns;  // statements run after the schema
    const char* monitorRow;
    const char* alarmRow;
    // Expected display format, empty when the table has no such column.
    const char* display;
    // Expected fault-code mask, 0 when the table has no such column.
    int32_t mask;
};

// The fixture already derives from testing::Test, so only WithParamInterface is added;
// TestWithParam would bring in a second Test base.
class OptionalColumns : public DeviceDataLoaderFixture,
                        public ::testing::WithParamInterface<OptionalColumnCase> {};

TEST_P(OptionalColumns, AreReadByNameOnly) {
    const OptionalColumnCase& c = GetParam();
    // The ALTER TABLE statements must run before the inserts: an INSERT without a column list has
    // to supply a value for every column, so the rows with five values fit only once the extra
    // column exists.
    ASSERT_EQ(Load(std::string(c.columns) + c.monitorRow + c.alarmRow), 1) << error;
    // Fatal checks, because the lines below dereference both pointers.
    ASSERT_NE(entry.Data().monitorParams.At(0), nullptr);
    ASSERT_NE(entry.Data().alarmWords.At(0), nullptr);
    EXPECT_EQ(entry.Data().monitorParams.At(0)->display, c.display);
    EXPECT_EQ(entry.Data().monitorParams.At(0)->name, "Output frequency");
    EXPECT_EQ(entry.Data().alarmWords.At(0)->mask, c.mask);
}

// In the first case the '4' and the 255 sit in free columns, so the display stays empty and the
// mask 0. In the second, the free column holds 65535 but the mask is 255, taken from FaultMask.
// The third spells the names display and FAULTMASK and still gets '0.1 V' and 4095, so column
// names match without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Databases, OptionalColumns,
    ::testing::Values(
        OptionalColumnCase{"OtherDataInTheFreeColumns", "",
                           "INSERT INTO MonitorParam VALUES (1, '4', 'Output frequency', 4097);\n",
                           "INSERT INTO AlarmWord VALUES (1, 8704, 'Fault code', 255);\n", "", 0},
        OptionalColumnCase{"NamedColumns",
                           "ALTER TABLE MonitorParam ADD COLUMN Display TEXT;\n"
                           "ALTER TABLE AlarmWord ADD COLUMN FaultMask INTEGER;\n",
                           "INSERT INTO MonitorParam VALUES (1, '4', 'Output frequency', 4097, '0.01 Hz');\n",
                           "INSERT INTO AlarmWord VALUES (1, 8704, 'Fault code', 65535, 255);\n", "0.01 Hz", 255},
        OptionalColumnCase{"NamedInOtherCase",
                           "ALTER TABLE MonitorParam ADD COLUMN display TEXT;\n"
                           "ALTER TABLE AlarmWord ADD COLUMN FAULTMASK INTEGER;\n",
                           "INSERT INTO MonitorParam VALUES (1, '', 'Output frequency', 4097, '0.1 V');\n",
                           "INSERT INTO AlarmWord VALUES (1, 8704, 'Fault code', 0, 4095);\n", "0.1 V", 4095}),
    [](const auto& info) { return std::string(info.param.name); });

// Puts one row in each table and checks the fields one by one, so that a column read from a
// neighbouring position shows up as a wrong value. Addresses are inserted in decimal and compared
// in hexadecimal where that reads better: 258 is 0x0102, 4097 is 0x1001 and 8448 is 0x2100.
TEST_F(DeviceDataLoaderFixture, AllTablesReadByColumnPosition) {
    ASSERT_EQ(Load("INSERT INTO OverView VALUES (3, 'F01', 'Start and stop', 9);\n"
                   "INSERT INTO Parameter VALUES (11, 'F01.02', 258, 'Start frequency', 1, 1000, 50, '0.01',"
                   " '0.01', '10.00', '0.50', 2, 'Hz', 'Frequency the drive starts at');\n"
                   "INSERT INTO SelectList VALUES (4, 258, 'F01.02', 6, '0: Off');\n"
                   "INSERT INTO MonitorParam VALUES (1, 'Hz', 'Output frequency', 4097);\n"
                   "INSERT INTO StateWord VALUES (1, 8448, 'Running', 1, 1);\n"
                   "INSERT INTO AlarmWord VALUES (1, 8704, 'Fault code', 65535);\n"
                   "INSERT INTO OperateWord VALUES (1, 8192, 'Forward run', 65537);\n"
                   "INSERT INTO SelfDef VALUES (8, 'Frequency setpoint', 8193, 0, 50000, 1, '0.01');\n"),
              1)
        << error;
    const DeviceData& data = entry.Data();
    const ParameterGroup* group = data.groups.At(0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->number, 3);
    EXPECT_EQ(group->code, "F01");
    EXPECT_EQ(group->name, "Start and stop");
    EXPECT_EQ(group->column3, 9);

    // The first argument is the position of the group and the second the position within that
    // group's list, not within the whole table. The row is found here because F01.02 begins with
    // the group code F01.
    const ParameterRecord* p = data.ParameterAt(0, 0);
    ASSERT_NE(p, nullptr);
    // Compares addresses: the record must point back at the very group object held by the same
    // data.
    EXPECT_EQ(p->group, group);
    EXPECT_EQ(p->column0, 11);
    EXPECT_EQ(p->functionCode, "F01.02");
    EXPECT_EQ(p->registerAddress, 0x0102);
    EXPECT_EQ(p->name, "Start frequency");
    EXPECT_EQ(p->minimum, 1);
    EXPECT_EQ(p->maximum, 1000);
    EXPECT_EQ(p->initialValue, 50);
    EXPECT_EQ(p->formatCode, "0.01");
    EXPECT_EQ(p->minimumText, "0.01");
    EXPECT_EQ(p->maximumText, "10.00");
    EXPECT_EQ(p->defaultText, "0.50");
    EXPECT_EQ(p->column11, 2);
    EXPECT_EQ(p->extraText, "Hz");
    // No column supplies this field; it starts at 0 after a load.
    EXPECT_EQ(p->lastValue, 0);

    const SelectListRecord* s = data.selectList.At(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->column0, 4);
    EXPECT_EQ(s->registerAddress, 258);
    EXPECT_EQ(s->column2, "F01.02");
    EXPECT_EQ(s->column3, 6);
    EXPECT_EQ(s->text, "0: Off");

    ASSERT_NE(data.monitorParams.At(0), nullptr);
    EXPECT_EQ(data.monitorParams.At(0)->name, "Output frequency");
    EXPECT_EQ(data.monitorParams.At(0)->registerAddress, 0x1001);
    ASSERT_NE(data.stateWords.At(0), nullptr);
    EXPECT_EQ(data.stateWords.At(0)->registerAddress, 0x2100);
    EXPECT_EQ(data.stateWords.At(0)->text, "Running");
    EXPECT_EQ(data.stateWords.At(0)->mask, 1);
    EXPECT_EQ(data.stateWords.At(0)->testKind, 1);
    ASSERT_NE(data.alarmWords.At(0), nullptr);
    EXPECT_EQ(data.alarmWords.At(0)->registerAddress, 0x2200);
    // Column 3 of the alarm word is no mask: without a "FaultMask" column the whole word is the code.
    EXPECT_EQ(data.alarmWords.At(0)->mask, 0);
    ASSERT_NE(data.operateWords.At(0), nullptr);
    EXPECT_EQ(data.operateWords.At(0)->name, "Forward run");
    // 65537 is 0x10001 and needs 17 bits, so a value cut to 16 bits would read as 1 and fail here.
    EXPECT_EQ(data.operateWords.At(0)->value, 65537);
    const SelfDefRecord* d = data.selfDefs.At(0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->column0, 8);
    EXPECT_EQ(d->name, "Frequency setpoint");
    EXPECT_EQ(d->registerAddress, 0x2001);
    EXPECT_EQ(d->minimum, 0);
    EXPECT_EQ(d->maximum, 50000);
    EXPECT_EQ(d->column5, 1);
    EXPECT_EQ(d->formatCode, "0.01");
}

// One set of group codes and function codes with the grouping expected from them. Positions in the
// vectors are row positions, so the order of the entries matters.
struct GroupingCase {
    const char* title;
    std::vector<std::string> groupCodes;
    std::vector<std::string> functionCodes;
    // Indexed by group position. A function code may be listed under several groups, and the order
    // inside a list is that of the Parameter rows.
    std::vector<std::vector<std::string>> expectedPerGroup;
    std::vector<int> ownerOfEach;  // group position each function code refers to, -1 for none
};

// A parameter joins each group whose code, cut to 7 bytes, is the beginning of its function code,
// and its group pointer ends up at the last such group. With groups F0 and F01, F01.02 is listed
// in both and points to position 1, while F00.01 matches only F0 and points to position 0. The
// code F01.02X9 is cut to F01.02X, which takes in F01.02X but not F01.02Y.
TEST_F(DeviceDataLoaderFixture, GroupingWalk) {
    const GroupingCase cases[] = {
        {"plain prefixes",
         {"F00", "F01"},
         {"F00.00", "F01.02", "F00.01"},
         {{"F00.00", "F00.01"}, {"F01.02"}},
         {0, 1, 0}},
        {"a code of several groups joins each and refers to the later",
         {"F0", "F01"},
         {"F01.02", "F00.01"},
         {{"F01.02", "F00.01"}, {"F01.02"}},
         {1, 0}},
        {"an empty code matches every function code",
         {"", "F01"},
         {"F01.02", "P00.01"},
         {{"F01.02", "P00.01"}, {"F01.02"}},
         {1, 0}},
        {"a code longer than 7 bytes is cut before comparing",
         {"F01.02X9"},
         {"F01.02X", "F01.02Y"},
         {{"F01.02X"}},
         {0, -1}},
        {"a function code matching no group belongs to none",
         {"F00"},
         {"F00.01", "F09.01"},
         {{"F00.01"}},
         {0, -1}},
    };
    // Every case loads into the same entry, so the counts checked below also prove that nothing
    // from the previous case is left over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::string rows;
        for (std::size_t g = 0; g < c.groupCodes.size(); ++g) {
            rows += "INSERT INTO OverView VALUES (" + std::to_string(g) + ", '" + c.groupCodes[g] +
                    "', 'G', 0);\n";
        }
        for (std::size_t i = 0; i < c.functionCodes.size(); ++i) {
            // The row position serves as both id and address, which keeps the addresses within a
            // case distinct.
            rows += ParameterRow(static_cast<int>(i), c.functionCodes[i], static_cast<int>(i));
        }
        ASSERT_EQ(Load(rows), 1) << error;
        // A copy (what further stations of the same database get) groups its own records the same way.
        StationEntry copied;
        copied.SetData(entry.Data().Copy());
        // Runs the same checks on the data that was read and on its copy, with the trace telling
        // which of the two failed.
        for (const StationEntry* read : {&entry, &copied}) {
            SCOPED_TRACE(read == &entry ? "read" : "copy");
            const DeviceData& data = read->Data();
            ASSERT_EQ(data.groups.Count(), c.groupCodes.size());
            for (std::size_t g = 0; g < c.expectedPerGroup.size(); ++g) {
                std::vector<std::string> codes;
                for (const ParameterRecord* record : data.groups.At(g)->parameters) {
                    // Groups hold plain pointers to records that the parameter list owns.
                    // Searching by address, not by function code, catches a copy whose groups
                    // still point at the records of its source; those would dangle once the source
                    // is gone.
                    EXPECT_NE(std::find_if(data.parameters.begin(), data.parameters.end(),
                                           [&](const auto& owned) { return owned.get() == record; }),
                              data.parameters.end());
                    codes.push_back(record->functionCode);
                }
                EXPECT_EQ(codes, c.expectedPerGroup[g]) << "group " << g;
            }
            // Records that belong to no group are still kept: with only the group F00, F09.01
            // appears in no list yet counts here.
            ASSERT_EQ(data.parameters.Count(), c.functionCodes.size());
            for (std::size_t i = 0; i < c.functionCodes.size(); ++i) {
                const ParameterRecord* record = data.parameters.At(i);
                // An owner of -1 expects a null group pointer. Otherwise the expected group is
                // taken from the data under test, so a copy must point to its own group and not to
                // the source's.
                const ParameterGroup* expected =
                    c.ownerOfEach[i] < 0 ? nullptr : data.groups.At(c.ownerOfEach[i]);
                EXPECT_EQ(record->group, expected) << c.functionCodes[i];
            }
        }
    }
}

TEST_F(DeviceDataLoaderFixture, ACopyHasEveryFieldButKeepsItsOwnLastValues) {
    ASSERT_EQ(
        Load("INSERT INTO OverView VALUES (0, 'F01', 'G', 0);\n" + ParameterRow(4, "F01.02", 258, "Speed") +
             "INSERT INTO SelectList VALUES (1, 258, 'F01.02', 0, '0: On');\n"
             "INSERT INTO StateWord VALUES (1, 8192, 'Run', 4, 1);\n"),
        1)
        << error;
    // A value other than 0 is needed here, or the later check for 0 could not tell a fresh last
    // value from a copied one.
    entry.Data().parameters.At(0)->lastValue = 77;
    const std::unique_ptr<DeviceData> copy = entry.Data().Copy();
    const ParameterRecord& read = *entry.Data().parameters.At(0);
    const ParameterRecord& copied = *copy->parameters.At(0);
    // Compares thirteen fields at once, so both lists must name them in the same order. A field
    // added to ParameterRecord has to be added to both sides, or a copy that drops it goes
    // unnoticed. The group pointer is left out because it rightly differs between the two;
    // GroupingWalk checks it.
    EXPECT_EQ(
        std::tie(copied.column0, copied.functionCode, copied.registerAddress, copied.name, copied.minimum,
                 copied.maximum, copied.initialValue, copied.formatCode, copied.minimumText,
                 copied.maximumText, copied.defaultText, copied.column11, copied.extraText),
        std::tie(read.column0, read.functionCode, read.registerAddress, read.name, read.minimum, read.maximum,
                 read.initialValue, read.formatCode, read.minimumText, read.maximumText, read.defaultText,
                 read.column11, read.extraText));
    EXPECT_EQ(copied.lastValue.load(), 0);
    EXPECT_EQ(copy->SelectTexts(258).size(), 1u);
    EXPECT_EQ(copy->stateWords.At(0)->text, entry.Data().stateWords.At(0)->text);
    // Tests the other direction as well: writing to the copy must leave the 77 in the source
    // alone.
    copy->parameters.At(0)->lastValue = 5;
    EXPECT_EQ(read.lastValue.load(), 77);
}

// Shared data is copied late. ShareData only attaches the common records, Records() looks at them,
// and the first call of Data() gives the station its own copy to write to. Code that only reads
// should therefore use Records(), or every station pays for a copy.
TEST_F(DeviceDataLoaderFixture, StationsSharingOneReadGetTheirOwnCopyOnlyWhenWorkedOn) {
    ASSERT_EQ(Load("INSERT INTO OverView VALUES (0, 'F01', 'G', 0);\n" + ParameterRow(4, "F01.02", 258, "Speed") +
                   "INSERT INTO StateWord VALUES (1, 8192, 'Run', 4, 1);\n"),
              1)
        << error;
    const std::shared_ptr<const DeviceData> read(entry.Data().Copy());
    StationEntry first;
    StationEntry second;
    first.ShareData(read);
    second.ShareData(read);
    // The address is set while the records are still shared, so the entry has to remember it and
    // pass it to the copy made later, where it is checked as 3 and 9.
    first.SetStation(3);
    second.SetStation(9);

    // Looking at what every station holds alike makes no copy.
    EXPECT_EQ(&first.Records(), read.get());
    EXPECT_EQ(first.Records().stateWords.At(0)->registerAddress, 8192);

    // These two calls make the copies. Last values are kept per station, so 41 and 42 for the same
    // parameter must not overwrite each other.
    first.Data().parameters.At(0)->lastValue = 41;
    second.Data().parameters.At(0)->lastValue = 42;
    EXPECT_NE(&first.Data(), read.get());
    // Once a station has its own copy, Records() returns that copy too, so readers see the values
    // written through Data().
    EXPECT_EQ(&first.Records(), &first.Data());
    EXPECT_EQ(first.Data().station, 3);
    EXPECT_EQ(second.Data().station, 9);
    EXPECT_EQ(first.Data().FindParameter(258)->lastValue.load(), 41);
    EXPECT_EQ(second.Data().FindParameter(258)->lastValue.load(), 42);
    // The shared read is untouched, so a station attached to it later would still begin with a
    // last value of 0.
    EXPECT_EQ(read->FindParameter(258)->lastValue.load(), 0);
}

TEST_F(DeviceDataLoaderFixture, GroupCodeCutKeepsWholeUtf8Characters) {
    // "F01组" is 6 bytes, so 7 bytes would end inside the next 3-byte character.
    ASSERT_EQ(Load("INSERT INTO OverView VALUES (0, 'F01组参数', 'G', 0);\n"), 1) << error;
    EXPECT_EQ(entry.Data().groups.At(0)->code, "F01组");
}

// In these four tables a text of up to 259 bytes is kept whole, and one of 260 becomes empty
// instead of being cut short. Names and texts in the other four tables have no such limit at the
// 400 bytes tried here.
TEST_F(DeviceDataLoaderFixture, ShortTextRuleForStateAlarmMonitorAndRunControlTables) {
    const std::string text259(259, 'a');
    const std::string text260(260, 'b');
    std::string rows;
    // Inserts the 259-byte text first, so in each table position 0 holds the text that is kept and
    // position 1 the one that is dropped.
    for (const std::string* text : {&text259, &text260}) {
        rows += "INSERT INTO StateWord VALUES (1, 1, '" + *text + "', 1, 1);\n";
        rows += "INSERT INTO AlarmWord VALUES (1, 1, '" + *text + "', 1);\n";
        rows += "INSERT INTO MonitorParam VALUES (1, '', '" + *text + "', 1);\n";
        rows += "INSERT INTO OperateWord VALUES (1, 1, '" + *text + "', 1);\n";
    }
    const std::string longName(400, 'n');
    rows += "INSERT INTO OverView VALUES (0, 'F00', '" + longName + "', 0);\n";
    rows += ParameterRow(1, "F00.00", 0, longName);
    rows += "INSERT INTO SelfDef VALUES (1, '" + longName + "', 1, 0, 1, 0, '1');\n";
    rows += "INSERT INTO SelectList VALUES (1, 0, '', 0, '" + longName + "');\n";
    ASSERT_EQ(Load(rows), 1) << error;
    const DeviceData& data = entry.Data();
    EXPECT_EQ(data.stateWords.At(0)->text, text259);
    EXPECT_EQ(data.stateWords.At(1)->text, "");
    EXPECT_EQ(data.alarmWords.At(0)->text, text259);
    EXPECT_EQ(data.alarmWords.At(1)->text, "");
    EXPECT_EQ(data.monitorParams.At(0)->name, text259);
    EXPECT_EQ(data.monitorParams.At(1)->name, "");
    EXPECT_EQ(data.operateWords.At(0)->name, text259);
    EXPECT_EQ(data.operateWords.At(1)->name, "");
    EXPECT_EQ(data.groups.At(0)->name, longName);
    EXPECT_EQ(data.ParameterAt(0, 0)->name, longName);
    EXPECT_EQ(data.selfDefs.At(0)->name, longName);
    EXPECT_EQ(data.selectList.At(0)->text, longName);
}

// A NULL does not fail the load. Text that is no number, such as 'x' as the address of a state
// word, also reads as 0.
TEST_F(DeviceDataLoaderFixture, NullIntReadsZeroAndNullTextReadsEmpty) {
    // The group code and function code are the two values left filled in these first rows, because
    // the parameter must join the group for ParameterAt(0, 0) to find it.
    ASSERT_EQ(Load("INSERT INTO OverView VALUES (NULL, 'F00', NULL, NULL);\n"
                   "INSERT INTO Parameter VALUES (NULL, 'F00.00', NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
                   " NULL, NULL, NULL, NULL, NULL);\n"
                   "INSERT INTO StateWord VALUES (NULL, 'x', NULL, 'not a number', NULL);\n"),
              1)
        << error;
    const DeviceData& data = entry.Data();
    EXPECT_EQ(data.groups.At(0)->number, 0);
    EXPECT_EQ(data.groups.At(0)->name, "");
    const ParameterRecord* p = data.ParameterAt(0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->registerAddress, 0);
    EXPECT_EQ(p->maximum, 0);
    EXPECT_EQ(p->name, "");
    EXPECT_EQ(p->formatCode, "");
    EXPECT_EQ(p->extraText, "");
    EXPECT_EQ(data.stateWords.At(0)->registerAddress, 0);
    EXPECT_EQ(data.stateWords.At(0)->mask, 0);
    EXPECT_EQ(data.stateWords.At(0)->text, "");
}

// A load is all or nothing: OverView and Parameter both hold a row, but the absent SelectList
// leaves the entry with no groups and no parameters.
TEST_F(DeviceDataLoaderFixture, MissingTable_FailsWithErrorTextAndLeavesEmptyData) {
    auto path = folder.File("NoSelectList.db");
    CreateDatabase(path, DeviceSchema() + "DROP TABLE SelectList;\n" +
                             "INSERT INTO OverView VALUES (0, 'F00', 'G', 0);\n" +
                             ParameterRow(1, "F00.00", 0));
    EXPECT_EQ(LoadDeviceData(path.string(), &entry, &error), 0);
    // The text is made of the result code's name, its number in brackets and SQLite's own message.
    EXPECT_EQ(error, "SQLITE_ERROR[1]: no such table: SelectList");
    EXPECT_EQ(entry.Data().groups.Count(), 0u);
    EXPECT_EQ(entry.Data().parameters.Count(), 0u);
}

TEST_F(DeviceDataLoaderFixture, MissingDatabase_FailsWithCantOpenAndCreatesNoFile) {
    auto path = folder.File("Absent.db");
    EXPECT_EQ(LoadDeviceData(path.string(), &entry, &error), 0);
    EXPECT_EQ(error, "SQLITE_CANTOPEN[14]: unable to open database file");
    // SQLite's plain open call creates a file that does not exist, so the loader has to open
    // without that option; otherwise a mistyped name would leave an empty database behind.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(DeviceDataLoaderFixture, NotADatabase_FailsWithErrorText) {
    // The stream lives in a block of its own, so the text is flushed and the file closed before
    // the load opens it.
    auto path = folder.File("Text.db");
    { std::ofstream(path) << "this is not a database file, only some text that is long enough to be read\n"; }
    EXPECT_EQ(LoadDeviceData(path.string(), &entry, &error), 0);
    // Code 26 has no name in the loader's texts and appears as UNKNOWN_ERROR, with the number kept
    // so that it can still be looked up.
    EXPECT_EQ(error, "UNKNOWN_ERROR[26]: file is not a database");
}

struct HostileDatabaseCase {
    const char* name;
    std::string sql;    // run after the empty schema
    // Only a part is compared, which leaves out wording that follows it, such as the text after
    // "has more than".
    const char* error;  // part of the error text the load gives
};

class HostileDatabase : public DeviceDataLoaderFixture,
                        public ::testing::WithParamInterface<HostileDatabaseCase> {};

// Checks the reason as well as the result, since a load that failed for some unrelated cause would
// also return 0.
TEST_P(HostileDatabase, IsRefusedWithAReasonAndLeavesNoData) {
    EXPECT_EQ(Load(GetParam().sql), 0);
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    EXPECT_EQ(entry.Data().parameters.Count(), 0u);
}

// The two views take the name of a table the loader expects. One never ends and the other stops by
// itself, and both are refused for being views. The last case uses a real table one row over the
// limit: the recursion goes on while i <= limit, so a limit of 3 would give the rows 1, 2, 3 and
// 4.
INSTANTIATE_TEST_SUITE_P(
    DeviceDataLoader, HostileDatabase,
    ::testing::Values(
        // A view that never ends: reading it would grow memory without bound.
        HostileDatabaseCase{
            "EndlessRecursiveView",
            "DROP TABLE Parameter;\n"
            "CREATE VIEW Parameter AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
            "FROM n) SELECT i, 'F00.00', 0, 'P', 0, 1, 0, '1', '', '', '', 0, '' FROM n;\n",
            "Parameter is a view, not a table"},
        HostileDatabaseCase{
            "MillionRowView",
            "DROP TABLE SelectList;\n"
            "CREATE VIEW SelectList AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
            "FROM n WHERE i < 1000000) SELECT i, 0, '', 0, '' FROM n;\n",
            "SelectList is a view, not a table"},
        HostileDatabaseCase{"TableLongerThanTheLimit",
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i <= " +
                                std::to_string(kMaxDeviceTableRows) +
                                ") INSERT INTO MonitorParam SELECT i, '', 'M', i FROM n;\n",
                            "table MonitorParam has more than"}),
    [](const ::testing::TestParamInfo<HostileDatabaseCase>& info) { return std::string(info.param.name); });

// The counterpart of TableLongerThanTheLimit: with i < limit the recursion stops exactly at the
// limit, so a limit of 3 would give 1, 2 and 3. Together the two tests fix the boundary as
// inclusive.
TEST_F(DeviceDataLoaderFixture, TableAtTheRowLimitLoads) {
    ASSERT_EQ(Load("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   std::to_string(kMaxDeviceTableRows) +
                   ") INSERT INTO MonitorParam SELECT i, '', 'M', i FROM n;\n"),
              1)
        << error;
    EXPECT_EQ(entry.Data().monitorParams.Count(), static_cast<std::size_t>(kMaxDeviceTableRows));
}

// Opening a database in write-ahead-log mode normally makes SQLite create -wal and -shm files next
// to it. The loader must read such a file without leaving any.
TEST_F(DeviceDataLoaderFixture, WriteAheadLogDatabaseLoadsWithoutFilesBesideIt) {
    auto path = folder.File("Logged.db");
    CreateDatabase(path, std::string("PRAGMA journal_mode=WAL;\n") + DeviceSchema() +
                             "INSERT INTO OverView VALUES (0, 'F00', 'G', 0);\n" +
                             ParameterRow(1, "F00.00", 0));
    // Byte 18 of the SQLite file header is 2 in write-ahead-log mode. Without this check the test
    // could pass on an ordinary database and prove nothing.
    char header[20] = {};
    std::ifstream(path, std::ios::binary).read(header, sizeof header);
    ASSERT_EQ(header[18], 2) << "not made in write-ahead-log mode";
    ASSERT_EQ(LoadDeviceData(path.string(), &entry, &error), 1) << error;
    EXPECT_EQ(entry.Data().parameters.Count(), 1u);
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(file.path().filename().string());
    // Exactly one name is expected, so the unspecified order of directory_iterator does not
    // matter.
    EXPECT_EQ(names, std::vector<std::string>{"Logged.db"});
}

TEST_F(DeviceDataLoaderFixture, DatabaseNamedWithUriCharactersLoads) {
    // In an SQLite URI each of these characters has a meaning: %20 stands for a space, ? starts
    // the parameters and # starts a fragment. If the path went into a URI unescaped, a different
    // file name would be looked for.
    auto path = folder.File("Odd %20 name?#.db");
    CreateDatabase(path, DeviceSchema() + "INSERT INTO OverView VALUES (0, 'F00', 'G', 0);\n");
    ASSERT_EQ(LoadDeviceData(path.string(), &entry, &error), 1) << error;
    EXPECT_EQ(entry.Data().groups.Count(), 1u);
}

// Needs no fixture and no file, since a null entry is refused with an error text whether or not
// the database exists.
TEST(LoadDeviceData, MissingEntry_ReturnsZero) {
    std::string error;
    EXPECT_EQ(LoadDeviceData("whatever.db", nullptr, &error), 0);
    EXPECT_FALSE(error.empty());
}

// Unlike LoadDeviceData, which takes a full path, LoadDeviceDataFile takes a folder and a name and
// accepts only a name that stays directly in that folder.
TEST_F(DeviceDataLoaderFixture, FileNameFromAFile_MustBePlain) {
    CreateDatabase(folder.File("Plain.db"),
                   DeviceSchema() + "INSERT INTO OverView VALUES (0, 'F00', 'G', 0);\n");
    EXPECT_EQ(LoadDeviceDataFile(folder.Path(), "Plain.db", &entry, &error), 1) << error;

    // Slashes and backslashes are both refused, whatever the platform. The name a..b.db shows that
    // two dots are refused anywhere in a name, even with no separator beside them.
    const char* refused[] = {"../Plain.db",   "sub/Plain.db", "..", "a..b.db", "C:\\Plain.db",
                             "dir\\Plain.db", "/etc/passwd",  "",   "."};
    for (const char* name : refused) {
        // Cleared on each pass so that the text from the previous name cannot satisfy the check.
        error.clear();
        EXPECT_EQ(LoadDeviceDataFile(folder.Path(), name, &entry, &error), 0) << name;
        EXPECT_NE(error.find("Refused file name"), std::string::npos) << name << ": " << error;
    }
}

struct TwinCase {
    const char* name;
    const char* fileName;
    int32_t language;
    const char* expected;  // relative to the folder; nullptr when refused
};

// Tests the choice of path by itself, without loading anything, so it does not need the loader
// fixture.
class DeviceDatabaseTwin : public ::testing::TestWithParam<TwinCase> {
protected:
    // Both.db exists in the plain folder and in the Chinese one, EnglishOnly.db only in the plain
    // one. The content is a single letter because the tests compare paths and never open these
    // files as databases.
    void SetUp() override {
        std::filesystem::create_directories(folder.Path() / kChineseDeviceDatabaseFolder);
        for (const char* name : {"Both.db", "EnglishOnly.db"}) std::ofstream(folder.File(name)) << "x";
        std::ofstream(folder.Path() / kChineseDeviceDatabaseFolder / "Both.db") << "x";
    }
    TempFolder folder;
};

TEST_P(DeviceDatabaseTwin, ChineseReadsTheTwinWhenThereIsOne) {
    const TwinCase& c = GetParam();
    std::string error;
    const std::optional<std::filesystem::path> path =
        ResolveDeviceDatabase(folder.Path(), c.fileName, c.language, &error);
    if (c.expected == nullptr) {
        // The streamed message is evaluated only when the check fails, which is when the path has
        // a value, so the dereference is valid there.
        EXPECT_FALSE(path.has_value()) << path->string();
        EXPECT_NE(error.find("Refused file name"), std::string::npos) << error;
        // Nothing is left to compare for a refused name, and the dereference below needs a path.
        return;
    }
    ASSERT_TRUE(path.has_value()) << error;
    EXPECT_EQ(*path, folder.Path() / c.expected);
}

// The language changes the folder, never the rules for names: CN/Both.db contains a slash and is
// refused in both languages, though that file exists and is the one chosen for Both.db in Chinese.
// The CN in the expected path must match kChineseDeviceDatabaseFolder.
INSTANTIATE_TEST_SUITE_P(
    Languages, DeviceDatabaseTwin,
    ::testing::Values(TwinCase{"EnglishReadsThePlainFile", "Both.db", LanguageTable::kEnglish, "Both.db"},
                      TwinCase{"ChineseReadsTheTwin", "Both.db", LanguageTable::kChinese, "CN/Both.db"},
                      TwinCase{"ChineseWithoutTwinFallsBack", "EnglishOnly.db", LanguageTable::kChinese,
                               "EnglishOnly.db"},
                      TwinCase{"NoLanguageReadsThePlainFile", "Both.db", LanguageTable::kLanguageUnset,
                               "Both.db"},
                      // A missing file stays the plain name: the load then reports it by that name.
                      TwinCase{"MissingInChinese", "Missing.db", LanguageTable::kChinese, "Missing.db"},
                      TwinCase{"ChineseStillRefusesPaths", "../Both.db", LanguageTable::kChinese, nullptr},
                      TwinCase{"TheTwinFolderIsNoName", "CN/Both.db", LanguageTable::kEnglish, nullptr},
                      TwinCase{"TheTwinFolderIsNoNameInChinese", "CN/Both.db", LanguageTable::kChinese,
                               nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Carries the choice of twin through to a real load. No language is passed in; LoadDeviceDataFile
// follows the device text language that the guard sets.
TEST_F(DeviceDataLoaderFixture, FileNameFromAFile_IsReadInTheDeviceTextLanguage) {
    std::filesystem::create_directories(folder.Path() / kChineseDeviceDatabaseFolder);
    CreateDatabase(folder.File("Drive.db"),
                   DeviceSchema() + "INSERT INTO OverView VALUES (0, 'F00', 'Basic settings', 0);\n");
    CreateDatabase(folder.Path() / kChineseDeviceDatabaseFolder / "Drive.db",
                   DeviceSchema() + "INSERT INTO OverView VALUES (0, 'F00', '基本参数', 0);\n");
    CreateDatabase(folder.File("Plain.db"), DeviceSchema() + "INSERT INTO OverView VALUES (0, 'F00', 'Only', 0);\n");
    // Returns the name of the first group, or a text saying what went wrong, so a failed load
    // shows its reason in the comparison's output.
    const auto groupName = [this](const char* fileName) {
        error.clear();
        if (LoadDeviceDataFile(folder.Path(), fileName, &entry, &error) != 1) return "failed: " + error;
        const ParameterGroup* group = entry.Data().groups.At(0);
        return group == nullptr ? std::string("no group") : group->name;
    };
    {
        // The block ends this guard's life before the English one is made, so the two settings do
        // not overlap.
        DeviceTextLanguageGuard chinese(LanguageTable::kChinese);
        EXPECT_EQ(groupName("Drive.db"), "基本参数");
        EXPECT_EQ(groupName("Plain.db"), "Only");
    }
    DeviceTextLanguageGuard english(LanguageTable::kEnglish);
    EXPECT_EQ(groupName("Drive.db"), "Basic settings");
}

// Address 0x0001 is given to both F00.01 and F01.01 on purpose. A search by address stops at the
// one in group 0, so F01.01 can be reached only by its code or its position.
TEST_F(DeviceDataLoaderFixture, Lookups) {
    ASSERT_EQ(Load("INSERT INTO OverView VALUES (0, 'F00', 'G0', 0);\n"
                   "INSERT INTO OverView VALUES (1, 'F01', 'G1', 0);\n" +
                   ParameterRow(1, "F00.00", 0x0000) + ParameterRow(2, "F00.01", 0x0001) +
                   ParameterRow(3, "F01.00", 0x0100) + ParameterRow(4, "F01.01", 0x0001) +
                   ParameterRow(5, "X.01", 0x0500) +
                   "INSERT INTO SelectList VALUES (1, 1, '', 0, 'Off');\n"
                   "INSERT INTO SelectList VALUES (2, 256, '', 0, 'Other');\n"
                   "INSERT INTO SelectList VALUES (3, 1, '', 1, 'On');\n"),
              1)
        << error;
    const DeviceData& data = entry.Data();
    // First match in group order wins.
    ASSERT_NE(data.FindParameter(0x0001), nullptr);
    EXPECT_EQ(data.FindParameter(0x0001)->functionCode, "F00.01");
    EXPECT_EQ(data.FindParameter(0x0100)->functionCode, "F01.00");
    // A function code in no group is not found.
    EXPECT_EQ(data.FindParameter(0x0500), nullptr);
    // The explicit string_view selects the overload that searches by function code instead of by
    // register address.
    EXPECT_EQ(data.FindParameter(std::string_view("F01.01"))->registerAddress, 0x0001);
    EXPECT_EQ(data.FindParameter(std::string_view("F09.09")), nullptr);

    EXPECT_EQ(data.ParameterAt(1, 1)->functionCode, "F01.01");
    // A position past the end of a group, or a group past the end of the list, gives null, so
    // callers must test the pointer before using it.
    EXPECT_EQ(data.ParameterAt(1, 2), nullptr);
    EXPECT_EQ(data.ParameterAt(2, 0), nullptr);
    EXPECT_EQ(data.groups.At(5), nullptr);
    EXPECT_EQ(data.stateWords.At(0), nullptr);

    // Picks the rows for address 1 in table order, so the row for address 256 that lies between
    // them is skipped.
    auto texts = data.SelectTexts(1);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->text, "Off");
    EXPECT_EQ(texts[1]->text, "On");

    // The display form uses the enumerated text for a raw value that names an entry.
    const ParameterRecord& enumerated = *data.FindParameter(0x0001);
    // Address 1 has the texts Off and On, and raw value 1 shows as On. Raw value 2 has no text and
    // falls back to the number.
    EXPECT_EQ(DisplayParameterValue(data, enumerated, 1), "On");
    EXPECT_EQ(DisplayParameterValue(data, enumerated, 2), "2");
    // Not enumerated: the format code decides; code "1" shows any value.
    EXPECT_EQ(DisplayParameterValue(data, *data.FindParameter(0x0100), 500), "500");
}

TEST_F(DeviceDataLoaderFixture, StationAddressFollowsTheEntry) {
    // Only the schema is run, so this also shows that a database with empty tables loads
    // successfully.
    ASSERT_EQ(Load(""), 1) << error;
    EXPECT_EQ(entry.station, 1);
    entry.SetStation(17);
    EXPECT_EQ(entry.Data().station, 17);

    StationList stations;
    auto first = std::make_unique<StationEntry>();
    first->SetStation(5);
    // The list takes ownership, so the local pointer is null after the move and the entry must be
    // reached through the list from here on.
    stations.Append(std::move(first));
    auto second = std::make_unique<StationEntry>();
    second->SetStation(9);
    stations.Append(std::move(second));
    EXPECT_EQ(stations.HighestStation(), 9);
    ASSERT_NE(stations.Find(9), nullptr);
    // Returns true when an entry with that address was removed and false when none is left, so the
    // second call finds nothing.
    EXPECT_TRUE(stations.RemoveFirst(5));
    EXPECT_FALSE(stations.RemoveFirst(5));
    EXPECT_EQ(stations.Count(), 1u);
    EXPECT_EQ(stations.At(1), nullptr);
}

// Reads details straight from the database file, without a StationEntry, and returns those of the
// rows with the given address; the row at 259 must not appear.
TEST_F(DeviceDataLoaderFixture, ParameterDetailsSteppedFromTheDatabase) {
    auto path = folder.File("Detail.db");
    // The help text starts with the three bytes of a UTF-8 byte order mark, which the reader is
    // expected to strip. The last hex escape ends at the H because that is no hex digit; a help
    // text beginning with A to F would need the literal split after the mark.
    CreateDatabase(path,
                   DeviceSchema() +
                       "INSERT INTO Parameter VALUES (1, 'F01.02', 258, 'Start', 0, 10, 1, '1', '0', '10',"
                       " '1', 2, 'Hz', '\xEF\xBB\xBFHelp text');\n" +
                       ParameterRow(2, "F01.03", 259));
    std::string detailError;
    auto details = ReadParameterDetails(path.string(), 258, &detailError);
    ASSERT_EQ(details.size(), 1u) << detailError;
    EXPECT_EQ(details[0].functionCode, "F01.02");
    EXPECT_EQ(details[0].minimumText, "0");
    EXPECT_EQ(details[0].maximumText, "10");
    EXPECT_EQ(details[0].defaultText, "1");
    EXPECT_EQ(details[0].helpText, "Help text");

    // An empty result alone does not say why nothing came back; for an absent file the error text
    // gives the reason.
    EXPECT_TRUE(ReadParameterDetails(folder.File("None.db").string(), 258, &detailError).empty());
    EXPECT_EQ(detailError, "SQLITE_CANTOPEN[14]: unable to open database file");
}

}  // namespace
