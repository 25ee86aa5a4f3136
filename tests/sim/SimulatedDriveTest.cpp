#include <gtest/gtest.h>

#include "sim/PlainRegisterMap.h"
#include "sim/SimulatedDrive.h"

namespace {
SimulatedDrive::RegisterMapMaker PlainRegisters() {
    return [] { return std::make_unique<PlainRegisterMap>(0, 1000); };
}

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
    EXPECT_EQ(ReadOne(drive, 7, 0x0102), 0x0102);
    EXPECT_EQ(drive.WriteRegister(3, 0x0102, 5), SimulatedDrive::Result::Ok);
}
