/*
 * Drives the simulated device at register level, without a bus or frames. The fixture loads the
 * demo inverter database into a DeviceRegisterTable and builds a fresh DatabaseRegisterMap on it
 * for each test; the tests write commands, move time on with Advance and read back state, alarm
 * and monitor registers. SamplingRecorder is tested by itself, as a block-wise transfer started by
 * register writes. The remaining tests cover the recognition of command names and a setting whose
 * limits contradict each other.
 */
#include <gtest/gtest.h>

#include "devicedata/DeviceData.h"
#include "devicedata/DeviceRegisterTable.h"
#include "sim/DatabaseRegisterMap.h"
#include "sim/SamplingRecorder.h"

namespace {
// The directory is a macro that the build must define as a string literal; the tests need the
// database file to exist there at run time.
const std::string kInverter = std::string(DRIVEDESK_DATABASE_DIR) + "/DemoInverter.db";

class InverterRegisters : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto loaded = DeviceRegisterTable::Load(kInverter, &error);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use table
        // and map without checking them.
        ASSERT_TRUE(loaded) << error;
        table = std::move(*loaded);
        map = std::make_unique<DatabaseRegisterMap>(table);
    }
    // Expects the register to exist. A refused read is recorded as a failure but does not stop the
    // test, so the caller goes on with whatever value holds, which starts as 0.
    uint16_t Read(uint16_t address) {
        uint16_t value = 0;
        EXPECT_EQ(map->Read(address, value), RegisterMap::Access::Ok) << std::hex << address;
        return value;
    }
    // Looks the command word up by name, which keeps the database's numbers out of the tests. A
    // missing name fails the test and returns 0, so later failures may only be a consequence of
    // it.
    uint16_t CommandValue(const char* name) {
        for (const auto& c : table.Commands()) {
            if (c.name == name) return c.value;
        }
        ADD_FAILURE() << "no command " << name;
        return 0;
    }
    uint16_t StateMask(const char* text) {
        // Searches the first state word only, and only entries with testKind 1, so a text listed
        // solely under another kind counts as missing.
        for (const auto& bit : table.StateWords().front().bits) {
            if (bit.text == text && bit.testKind == 1) return static_cast<uint16_t>(bit.mask);
        }
        ADD_FAILURE() << "no state bit " << text;
        return 0;
    }
    // Takes the address of the first command, and the tests send their other commands there too.
    // That holds only while the database keeps these commands in one register.
    uint16_t CommandRegister() { return table.Commands().front().address; }
    uint16_t StateRegister() { return *table.StateWordAddress(); }

    DeviceRegisterTable table;
    std::unique_ptr<DatabaseRegisterMap> map;
};
}  // namespace

TEST_F(InverterRegisters, FunctionCodesStartAtTheirInitialValuesAndKeepToTheirLimits) {
    for (const auto& code : table.FunctionCodes()) {
        // Registers are 16 bits wide, so a negative initial value is compared in its wrapped form,
        // -1 as 0xFFFF.
        ASSERT_EQ(Read(code.address), static_cast<uint16_t>(code.initialValue)) << code.functionCode;
    }
    const auto* code = table.FindFunctionCode("F01.02");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(map->Write(code->address, static_cast<uint16_t>(code->maximum)), RegisterMap::Access::Ok);
    EXPECT_EQ(Read(code->address), static_cast<uint16_t>(code->maximum));
    // One above the maximum is the closest value to be refused. The chosen code's maximum must be
    // below 0xFFFF, or the sum would wrap to 0 in the cast.
    EXPECT_EQ(map->Write(code->address, static_cast<uint16_t>(code->maximum + 1)),
              RegisterMap::Access::OutOfLimits);
    EXPECT_EQ(Read(code->address), static_cast<uint16_t>(code->maximum));
}

TEST_F(InverterRegisters, PresetHoldsAValueBeyondTheLimitsThatAWriteWouldRefuse) {
    const auto* code = table.FindFunctionCode("F00.06");  // 0 or 1
    ASSERT_NE(code, nullptr);
    // Preset skips the limit check that Write makes, so 6 is stored in a 0-or-1 setting. The
    // refused Write of the same value then leaves it in place. An address that does not exist is
    // refused by Preset as well.
    EXPECT_EQ(map->Preset(code->address, 6), RegisterMap::Access::Ok);
    EXPECT_EQ(Read(code->address), 6);
    EXPECT_EQ(map->Write(code->address, 6), RegisterMap::Access::OutOfLimits);
    EXPECT_EQ(Read(code->address), 6);
    EXPECT_EQ(map->Preset(0x7FFF, 1), RegisterMap::Access::UnknownRegister);
}

TEST_F(InverterRegisters, UnknownRegistersAndReadOnlyValuesAreRefused) {
    uint16_t value = 0;
    EXPECT_EQ(map->Read(0x0FFF, value), RegisterMap::Access::UnknownRegister);
    EXPECT_EQ(map->Write(0x0FFF, 1), RegisterMap::Access::UnknownRegister);
    // A monitor value can be read, yet writing it reports UnknownRegister; no separate result for
    // read-only registers is expected.
    EXPECT_EQ(map->Write(table.MonitorValues().front().address, 1), RegisterMap::Access::UnknownRegister);
    // The register exists here, but 0x7777 is not accepted as a command, so the answer is about
    // the value and not the address.
    EXPECT_EQ(map->Write(CommandRegister(), 0x7777), RegisterMap::Access::OutOfLimits);
}

TEST_F(InverterRegisters, StateWordFollowsRunControl) {
    map->Advance(0);
    EXPECT_EQ(Read(StateRegister()) & StateMask("Running"), 0);
    EXPECT_NE(Read(StateRegister()) & StateMask("Ready"), 0);

    ASSERT_EQ(map->Write(CommandRegister(), CommandValue("Reverse run")), RegisterMap::Access::Ok);
    map->Advance(0.5);
    // One reading serves the three checks below, so they describe the same moment.
    uint16_t word = Read(StateRegister());
    EXPECT_NE(word & StateMask("Running"), 0);
    EXPECT_NE(word & StateMask("Reverse"), 0);
    EXPECT_NE(word & StateMask("Accelerating"), 0);
    map->Advance(10);
    EXPECT_NE(Read(StateRegister()) & StateMask("Frequency reached"), 0);

    map->Write(CommandRegister(), CommandValue("Stop"));
    map->Advance(10.5);
    EXPECT_NE(Read(StateRegister()) & StateMask("Decelerating"), 0);
    map->Advance(20);
    // Both masks in one test: the result is zero only if the drive neither runs nor is still
    // slowing down.
    EXPECT_EQ(Read(StateRegister()) & (StateMask("Running") | StateMask("Decelerating")), 0);
}

TEST_F(InverterRegisters, FaultShowsInAlarmWordAndBlocksRunningUntilReset) {
    const uint16_t alarm = *table.AlarmWordAddress();
    map->RaiseFault(14);
    EXPECT_EQ(Read(alarm), 14);
    EXPECT_NE(Read(StateRegister()) & StateMask("Fault"), 0);
    // The result of this write is not checked; what matters is that Running stays off after time
    // has moved on.
    map->Write(CommandRegister(), CommandValue("Run"));
    map->Advance(1);
    EXPECT_EQ(Read(StateRegister()) & StateMask("Running"), 0);
    map->Write(CommandRegister(), CommandValue("Fault reset"));
    // Read without an Advance in between, so the reset has to clear the alarm word at once.
    EXPECT_EQ(Read(alarm), 0);
    map->Write(CommandRegister(), CommandValue("Run"));
    map->Advance(2);
    EXPECT_NE(Read(StateRegister()) & StateMask("Running"), 0);
}

TEST_F(InverterRegisters, OutputFrequencyRampsWhileRunning) {
    uint16_t output = 0;
    for (const auto& m : table.MonitorValues()) {
        if (m.name == "Output frequency") output = m.address;
    }
    // Zero marks "not found", which relies on the monitor value not living at address 0.
    ASSERT_NE(output, 0);
    map->Advance(0);
    EXPECT_EQ(Read(output), 0);
    map->Write(CommandRegister(), CommandValue("Run"));
    map->Advance(1);
    const uint16_t early = Read(output);
    map->Advance(1.5);
    const uint16_t later = Read(output);
    EXPECT_GT(early, 0);
    EXPECT_GT(later, early);
}

// The master writes small settings with their bytes exchanged: block 3 reaches the drive as 0x0300.
TEST(SamplingRecorder, RecordsFourChannelsAndServesThemBlockByBlock) {
    SamplingRecorder recorder;
    uint16_t value = 0;
    // With the bytes exchanged, 0x6400 is 100 and the 0x3700 below is 0x0037. The 0x0000 written
    // to 0x0186 in between clears an earlier recording, as the reset test shows, so the sequence
    // starts from a known state.
    ASSERT_EQ(recorder.Write(0x0180, 0x6400), RegisterMap::Access::Ok);
    ASSERT_EQ(recorder.Write(0x0186, 0x0000), RegisterMap::Access::Ok);
    ASSERT_EQ(recorder.Write(0x0186, 0x3700), RegisterMap::Access::Ok);
    for (int block = 1; block <= 25; ++block) {
        ASSERT_EQ(recorder.Write(0x0184, static_cast<uint16_t>(block << 8)), RegisterMap::Access::Ok);
        recorder.Read(0x0185, value);
        EXPECT_EQ(value, block << 8) << "the ready register echoes the block request";
        for (int channel = 0; channel < 4; ++channel) {
            for (int i = 0; i < 10; ++i) {
                // Each channel owns ten consecutive registers, so channel 3 ends at 0x0187 + 39 =
                // 0x01AE. Blocks count from 1 and samples from 0: block 25 covers samples 240 to
                // 249, which makes 250 per channel.
                recorder.Read(static_cast<uint16_t>(0x0187 + channel * 10 + i), value);
                ASSERT_EQ(value, SamplingRecorder::Sample(channel, (block - 1) * 10 + i));
            }
        }
    }
    EXPECT_EQ(recorder.Write(0x0184, 26 << 8), RegisterMap::Access::OutOfLimits);
    EXPECT_EQ(recorder.Write(0x0186, 0x1234), RegisterMap::Access::OutOfLimits);
    // 0x0190 is the last data register of channel 0. The loop above reads it, but it does not take
    // writes.
    EXPECT_EQ(recorder.Write(0x0190, 1), RegisterMap::Access::UnknownRegister);
}

TEST(SamplingRecorder, ChannelsHaveRecognisablyDifferentShapes) {
    // Sine, triangle, square and sawtooth over two periods of 125 samples each.
    EXPECT_EQ(SamplingRecorder::Sample(0, 0), 2000);
    // A quarter of 125 is 31.25, so sample 31 lies just beside the peak and needs a tolerance. The
    // triangle peaks at 62.5 and changes by about 32 per sample, hence the wider 40 below.
    EXPECT_NEAR(SamplingRecorder::Sample(0, 31), 3000, 5);
    EXPECT_EQ(SamplingRecorder::Sample(1, 0), 1000);
    EXPECT_NEAR(SamplingRecorder::Sample(1, 62), 3000, 40);
    EXPECT_EQ(SamplingRecorder::Sample(2, 10), 3000);
    EXPECT_EQ(SamplingRecorder::Sample(2, 70), 1000);
    EXPECT_EQ(SamplingRecorder::Sample(3, 0), 1000);
    EXPECT_GT(SamplingRecorder::Sample(3, 124), 2900);
    EXPECT_EQ(SamplingRecorder::Sample(3, 125), 1000);
}

TEST(SamplingRecorder, ResetClearsTheRecording) {
    SamplingRecorder recorder;
    recorder.Write(0x0186, 0x3700);
    recorder.Write(0x0184, 0x0100);
    recorder.Write(0x0186, 0x0000);
    // Starts at 1, so a Read that left the variable untouched could not pass as a cleared
    // register.
    uint16_t value = 1;
    recorder.Read(0x0185, value);
    EXPECT_EQ(value, 0);
}

struct CommandWordCase {
    const char* name;
    DriveMotion::Command command;
};

// Databases word their commands differently, so several names lead to one command: "Servo on"
// counts as a forward run and "Coast stop" as a plain stop. A name that fits nothing must give
// Unknown and not some default motion.
TEST(DriveMotion, RecognisesCommandNamesOfInverterAndServoDatabases) {
    const CommandWordCase cases[] = {
        {"Run", DriveMotion::Command::RunForward},         {"Forward run", DriveMotion::Command::RunForward},
        {"Reverse run", DriveMotion::Command::RunReverse}, {"Forward jog", DriveMotion::Command::JogForward},
        {"Reverse jog", DriveMotion::Command::JogReverse}, {"Coast stop", DriveMotion::Command::Stop},
        {"Fault reset", DriveMotion::Command::Reset},      {"Servo on", DriveMotion::Command::RunForward},
        {"Servo off", DriveMotion::Command::Stop},         {"Alarm reset", DriveMotion::Command::Reset},
        {"Brew coffee", DriveMotion::Command::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(DriveMotion::ClassifyCommand(c.name), c.command) << c.name;
}

// With a minimum of 500 and a maximum of 100 no value satisfies both limits. 0 and 100 are below
// the minimum, 300 breaks both limits and 500 is above the maximum, so even the starting value
// cannot be written back.
TEST(DatabaseRegisterMap, SettingWhoseLimitsCrossStartsAtItsMinimumAndRefusesWrites) {
    DeviceData data;
    auto row = std::make_unique<SelfDefRecord>();
    row->name = "Torque limit";
    row->registerAddress = 0x2001;
    row->minimum = 500;
    row->maximum = 100;
    // The row is moved into the data here, so its fields have to be filled in before this.
    data.selfDefs.Append(std::move(row));
    DatabaseRegisterMap map(DeviceRegisterTable::FromDeviceData(data));
    uint16_t value = 0;
    ASSERT_EQ(map.Read(0x2001, value), RegisterMap::Access::Ok);
    EXPECT_EQ(value, 500);
    for (const uint16_t written : {0, 100, 300, 500}) {
        EXPECT_EQ(map.Write(0x2001, written), RegisterMap::Access::OutOfLimits) << written;
    }
}
