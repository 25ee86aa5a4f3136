// The texts of a drive's fault codes: the select-list entries on the register of its first alarm word.
#include <gtest/gtest.h>

#include <string>

#include "devicedata/DataBaseFolder.h"
#include "devicedata/DeviceDataLoader.h"
#include "devicedata/LanguageTable.h"
#include "tests/devicedata/TempDatabase.h"

namespace {

using devicedata_test::CreateDatabase;
using devicedata_test::DeviceSchema;
using devicedata_test::DeviceTextLanguageGuard;
using devicedata_test::TempFolder;

const std::filesystem::path kDataBase = DRIVEDESK_DATABASE_DIR;

class FaultTextsTest : public ::testing::Test {
protected:
    const DeviceData& Load(const std::string& rows) {
        const auto path = folder.File("faults.db");
        CreateDatabase(path, DeviceSchema() + rows);
        std::string error;
        EXPECT_EQ(LoadDeviceData(path.string(), &entry, &error), 1) << error;
        return entry.Data();
    }

    TempFolder folder;
    StationEntry entry;
};

TEST_F(FaultTextsTest, EntriesOnTheFirstAlarmRegisterNameTheirCodes) {
    const DeviceData& data = Load(
        "INSERT INTO AlarmWord VALUES (1, 8704, 'Fault code', 65535);\n"
        "INSERT INTO AlarmWord VALUES (2, 8705, 'Warning code', 65535);\n"
        // A parameter's choices on another register are not fault texts.
        "INSERT INTO SelectList VALUES (1, 258, 'F01.02', 0, '0: Off');\n"
        "INSERT INTO SelectList VALUES (2, 8704, 'E003', 3, 'Overcurrent');\n"
        "INSERT INTO SelectList VALUES (3, 8704, 'E017', 17, '电流检测故障');\n"
        // The second alarm word's register names nothing here.
        "INSERT INTO SelectList VALUES (4, 8705, 'W001', 1, 'Fan warning');\n"
        // A second text for a code: the first one stays.
        "INSERT INTO SelectList VALUES (5, 8704, 'E003', 3, 'Later text');\n"
        // A value that is no 16-bit code is left out.
        "INSERT INTO SelectList VALUES (6, 8704, 'E999', 70000, 'Out of range');\n");
    const std::map<uint16_t, std::string> expected{{3, "Overcurrent"}, {17, "电流检测故障"}};
    EXPECT_EQ(data.FaultTexts(), expected);
    // A copy of the device data reads the same.
    EXPECT_EQ(data.Copy()->FaultTexts(), expected);
}

TEST_F(FaultTextsTest, NoAlarmWordNoTexts) {
    const DeviceData& data = Load("INSERT INTO SelectList VALUES (1, 8704, 'E003', 3, 'Overcurrent');\n");
    EXPECT_TRUE(data.FaultTexts().empty());
}

struct DemoCase {
    const char* name;
    int32_t language;
    const char* first;
    const char* twentieth;
};

class DemoInverterFaultTexts : public ::testing::TestWithParam<DemoCase> {};

TEST_P(DemoInverterFaultTexts, NameTwentyCodesInEachLanguage) {
    DeviceTextLanguageGuard language(GetParam().language);
    StationEntry entry;
    std::string error;
    ASSERT_EQ(LoadDeviceDataFile(kDataBase, "DemoInverter.db", &entry, &error), 1) << error;
    const std::map<uint16_t, std::string> texts = entry.Data().FaultTexts();
    ASSERT_EQ(texts.size(), 20u);
    EXPECT_EQ(texts.begin()->first, 1);
    EXPECT_EQ(texts.rbegin()->first, 20);
    EXPECT_EQ(texts.at(1), GetParam().first);
    EXPECT_EQ(texts.at(20), GetParam().twentieth);
    // The fault codes take nothing from the choices of a function code.
    EXPECT_EQ(entry.Data().FindParameter(entry.Data().alarmWords.At(0)->registerAddress), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, DemoInverterFaultTexts,
    ::testing::Values(DemoCase{"English", LanguageTable::kEnglish, "Overcurrent during acceleration", "Short circuit to ground"},
                      DemoCase{"Chinese", LanguageTable::kChinese, "加速过电流", "对地短路"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
