/*
 * Checks how a simulated drive that answers for several stations keeps register values, refuses
 * writes and picks the answers to spoil. How the registers are passed decides the sharing: a maker
 * function gives the stations separate values, while one ready-made map is common to them. Faults
 * are set on the drive before the calls they should affect. The parameterized test runs once per
 * table row and compares the answers marked as corrupted with the row's lists and the drive's own
 * counts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sim/PlainRegisterMap.h"
#include "sim/SimulatedDrive.h"

namespace {
SimulatedDrive::RegisterMapMaker PlainRegisters() {
    return [] { return std::make_unique<PlainRegisterMap>(0, 1000); };
}

// Uses EXPECT because ASSERT returns without a value, which a function returning one does not
// allow.
uint16_t ReadOne(SimulatedDrive& drive, int station, uint16_t address) {
    uint16_t value = 0;
    EXPECT_EQ(drive.ReadRegisters(station, address, 1, &value), SimulatedDrive::Result::Ok);
    return value;
}
}  // namespace

TEST(SimulatedDrive, StationsWithTheirOwnRegistersKeepTheirOwnValues) {
    SimulatedDrive drive({3, 7}, PlainRegisters());
    ASSERT_EQ(drive.WriteRegister(3, 0x0102, 500), SimulatedDrive::Result::Ok);
    EXPECT_EQ(ReadOne(drive, 3, 0x0102), 500);
    EXPECT_EQ(ReadOne(drive, 7, 0x0102), 0x0102) << "station 7 is another drive";
    EXPECT_EQ(drive.WriteRegister(4, 0x0102, 1), SimulatedDrive::Result::NotForUs);
}

TEST(SimulatedDrive, SharedRegistersAreSeenByEveryStation) {
    SimulatedDrive drive({1, 2}, std::make_unique<PlainRegisterMap>(0, 1000));
    ASSERT_EQ(drive.WriteRegister(1, 0x0102, 500), SimulatedDrive::Result::Ok);
    EXPECT_EQ(ReadOne(drive, 2, 0x0102), 500);
}

TEST(SimulatedDrive, RefusingStationAnswersEveryWriteOutOfLimitsAndKeepsItsValue) {
    SimulatedDrive drive({3, 7}, PlainRegisters());
    SimFaults faults;
    faults.refusingStations = {7};
    drive.SetFaults(faults);
    EXPECT_EQ(drive.WriteRegister(7, 0x0102, 5), SimulatedDrive::Result::OutOfLimits);
    // The register still reads as its own address, its value before any write, and not as the
    // refused 5.
    EXPECT_EQ(ReadOne(drive, 7, 0x0102), 0x0102);
    EXPECT_EQ(drive.WriteRegister(3, 0x0102, 5), SimulatedDrive::Result::Ok);
}

namespace {
struct BadCrcCase {
    const char* name;
    // 0 spoils nothing, even when a station is chosen.
    int every;
    int station;  // 0: every station's answers count
    std::vector<int> corruptedStation3;
    std::vector<int> corruptedStation7;
};

class BadCheckWord : public ::testing::TestWithParam<BadCrcCase> {};
}  // namespace

// Stations 3 and 7 answer in turn, four answers each: which of each station's answers (1-based) come
// with a bad check word, and the counts the simulator reports.
TEST_P(BadCheckWord, HitsEveryNthAnswerOfTheChosenStations) {
    const BadCrcCase& c = GetParam();
    SimulatedDrive drive({3, 7}, PlainRegisters());
    SimFaults faults;
    faults.badCrcEvery = c.every;
    faults.badCrcStation = c.station;
    drive.SetFaults(faults);
    std::vector<int> corrupted3;
    std::vector<int> corrupted7;
    for (int turn = 1; turn <= 4; ++turn) {
        // Each call counts as one answer, so it is made once per station and turn. Station 3 asks
        // first, which gives station 7 the even places on the bus.
        if (drive.NextAnswerCorrupted(3)) corrupted3.push_back(turn);
        if (drive.NextAnswerCorrupted(7)) corrupted7.push_back(turn);
    }
    EXPECT_EQ(corrupted3, c.corruptedStation3);
    EXPECT_EQ(corrupted7, c.corruptedStation7);
    EXPECT_EQ(drive.Counts().answers, 8u);
    EXPECT_EQ(drive.Counts().corrupted, c.corruptedStation3.size() + c.corruptedStation7.size());
}

// With every = 3 for station 3, only its own answers 1 to 4 are counted, so just the third is
// spoiled. Row names become part of the test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Stations, BadCheckWord,
    ::testing::Values(BadCrcCase{"Never", 0, 0, {}, {}}, BadCrcCase{"NeverForOneStation", 0, 7, {}, {}},
                      // Every second answer on the bus: always station 7's, as the stations take turns.
                      BadCrcCase{"EverySecondOnTheBus", 2, 0, {}, {1, 2, 3, 4}},
                      BadCrcCase{"EverySecondOfStation7Only", 2, 7, {}, {2, 4}},
                      BadCrcCase{"EveryThirdOfStation3Only", 3, 3, {3}, {}},
                      BadCrcCase{"StationNotOnTheBus", 1, 9, {}, {}}),
    [](const auto& info) { return info.param.name; });
