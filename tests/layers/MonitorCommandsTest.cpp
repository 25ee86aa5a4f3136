#include <gtest/gtest.h>

#include <memory>

#include "comm/LinkStack.h"
#include "devicedata/DeviceData.h"
#include "layers/MonitorCommands.h"
#include "layers/SamplingContext.h"
#include "protocol/DriveCodes.h"

namespace {

class MonitorCommandsTest : public ::testing::Test {
protected:
    MonitorCommandsTest() {
        comm.commandQueue = std::make_unique<RecordQueue>(CommParts::kCommandQueueCapacity);
        for (auto [address, value] : {std::pair{0x2000, 1}, std::pair{0x2000, 5}}) {
            auto record = std::make_unique<OperateWordRecord>();
            record->registerAddress = address;
            record->value = value;
            device.operateWords.Append(std::move(record));
        }
    }

    LinkStack comm;
    SamplingContext sampling;
    MonitorCommands commands{comm.Parts(), sampling};
    DeviceData device;
};

TEST_F(MonitorCommandsTest, ACommandWriteCarriesTheLow16BitsLowByteFirst) {
    const MessageRecord write = MonitorCommands::BuildCommandWrite(3, 0x2001, 0x51234);
    EXPECT_EQ(write.station, 3u);
    EXPECT_EQ(write.function, FunctionCode::kWriteRegister);
    EXPECT_EQ(write.addressHigh, 0x20u);
    EXPECT_EQ(write.addressLow, 0x01u);
    EXPECT_EQ(write.count, 1);
    EXPECT_EQ(write.byteCount, 2);
    EXPECT_EQ(write.data[0], 0x34);
    EXPECT_EQ(write.data[1], 0x12);
}

TEST_F(MonitorCommandsTest, ARunButtonSendsItsCommandAndOneBeyondTheCommandsSendsNothing) {
    EXPECT_FALSE(commands.SendRunCommand(device, 4, 2));
    EXPECT_FALSE(commands.SendRunCommand(device, 4, -1));
    EXPECT_FALSE(comm.commandQueue->HasData());
    ASSERT_TRUE(commands.SendRunCommand(device, 4, 1));
    MessageRecord sent;
    ASSERT_TRUE(comm.commandQueue->Get(sent));
    EXPECT_EQ(sent.station, 4u);
    EXPECT_EQ(sent.Address(), 0x2000u);
    EXPECT_EQ(sent.Value(0), 5);
    EXPECT_FALSE(comm.commandQueue->HasData());
}

TEST_F(MonitorCommandsTest, StartSampleStoresTheSettingsAndTurnsTheModeWordLast) {
    sampling.SetChannels(2, 7, 8);
    comm.timing.communicationTimeout = 250;
    comm.timing.resendCount = 3;
    MonitorCommands::SamplingSettings settings;
    settings.rate = 100;
    settings.sampleCount = 250;
    settings.channels12 = {{1, 2}};  // no second pair: channels 3 and 4 keep their values
    commands.StartSample(settings, 0);
    EXPECT_EQ(comm.modeWord.Get(), CommParts::kModeSampling);
    EXPECT_EQ(sampling.GetStep(), 1);
    EXPECT_EQ(sampling.Station(), 1) << "no station selected: station 1";
    EXPECT_EQ(sampling.Rate(), 100);
    EXPECT_EQ(sampling.SampleCount(), 250);
    EXPECT_EQ(sampling.Channel(2), 2);
    EXPECT_EQ(sampling.Channel(3), 7);
    EXPECT_EQ(sampling.AckWait(), std::chrono::milliseconds(250 * 4 + 100));

    commands.StartSample({}, 12);
    EXPECT_EQ(sampling.Station(), 12);
    EXPECT_EQ(sampling.Rate(), 100);
    commands.CancelSample();
    EXPECT_EQ(comm.modeWord.Get(), CommParts::kModeNormal) << "a cancelled run gives polling back";
}

}  // namespace
