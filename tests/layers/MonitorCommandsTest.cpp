/*
 * Checks how commands, settings and run starts turn into queued records and shared state. The
 * fixture tests call MonitorCommands directly and then look at the places it writes to: the
 * command queue, the mode word and the sampling context. Nothing else takes records off the queue
 * here, so a test finds exactly what was put. The parameterized tests need no fixture state: a row
 * of the table goes through CheckSettingText, and the same row goes through ValueForWrite, whose
 * verdict and raw value must agree.
 */
#include <gtest/gtest.h>

#include <memory>

#include "comm/LinkStack.h"
#include "devicedata/DeviceData.h"
#include "devicedata/ValueFormat.h"
#include "layers/MonitorCommands.h"
#include "layers/SamplingContext.h"
#include "protocol/DriveCodes.h"

namespace {

class MonitorCommandsTest : public ::testing::Test {
protected:
    MonitorCommandsTest() {
        comm.commandQueue = std::make_unique<RecordQueue>(CommParts::kCommandQueueCapacity);
        // Both records share address 0x2000 and differ only in value, so a test can tell which
        // index was chosen by the value alone.
        for (auto [address, value] : {std::pair{0x2000, 1}, std::pair{0x2000, 5}}) {
            auto record = std::make_unique<OperateWordRecord>();
            record->registerAddress = address;
            record->value = value;
            device.operateWords.Append(std::move(record));
        }
    }

    LinkStack comm;
    SamplingContext sampling;
    // Members are initialized in declaration order, so comm and sampling must stay above commands,
    // which is built from them.
    MonitorCommands commands{comm.Parts(), sampling};
    DeviceData device;
};

TEST_F(MonitorCommandsTest, ACommandWriteCarriesTheLow16BitsLowByteFirst) {
    // 0x51234 does not fit in 16 bits: the leading 5 is dropped and 0x1234 remains, sent as 0x34
    // and then 0x12.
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
    // The device has two commands, so 2 is the first index past the end; a negative index is
    // refused the same way, and neither leaves a record behind.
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
    // Seeds the second pair with 7 and 8, so that Channel(3) still reading 7 after the start
    // proves the missing pair was skipped and not reset.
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
    // The wait covers the first try and all resends plus 100 ms: 250 * (3 + 1) + 100 = 1100 ms.
    EXPECT_EQ(sampling.AckWait(), std::chrono::milliseconds(250 * 4 + 100));

    // Empty settings change only the station; the rate of 100 from the start before is kept.
    commands.StartSample({}, 12);
    EXPECT_EQ(sampling.Station(), 12);
    EXPECT_EQ(sampling.Rate(), 100);
    commands.CancelSample();
    EXPECT_EQ(comm.modeWord.Get(), CommParts::kModeNormal) << "a cancelled run gives polling back";
}

// The limits are in raw units, not in those of the text: with format 0.01 a maximum of 50000
// admits texts up to 500.00.
struct SettingTextCase {
    const char* name;
    const char* formatCode;
    const char* text;
    int32_t minimum;
    int32_t maximum;
    bool ok;
    int32_t raw;
    const char* shown;
};

// Both TEST_P bodies run for each row, so a new row is checked against the box and the cell at
// once.
class SettingText : public ::testing::TestWithParam<SettingTextCase> {};

TEST_P(SettingText, OnlyAWholeValueWithinItsLimitsIsWritten) {
    const SettingTextCase& c = GetParam();
    const MonitorCommands::SettingValue value =
        MonitorCommands::CheckSettingText(c.formatCode, c.text, c.minimum, c.maximum);
    EXPECT_EQ(value.ok, c.ok);
    if (c.ok) {
        EXPECT_EQ(value.raw, c.raw);
    }
    // Compared for refused text too, because shown then holds the message, or the text as it came
    // when it is empty or its format is unknown.
    EXPECT_EQ(value.shown, c.shown);
}

// Limits apply to the rounded raw value: 50.06 in tenths becomes 501 and is refused against 500,
// not cut down to fit. A group and index pack into one byte each, so 01.05 gives 0x0105.
INSTANTIATE_TEST_SUITE_P(
    Texts, SettingText,
    ::testing::Values(SettingTextCase{"Scaled", "0.01", "12.34", 0, 50000, true, 1234, "12.34"},
                      SettingTextCase{"ScaledTidied", "0.01", "12.3", 0, 50000, true, 1230, "12.30"},
                      SettingTextCase{"ScaledLetters", "0.01", "abc", 0, 50000, false, 0, "Input Error!"},
                      SettingTextCase{"ScaledTrailingLetters", "0.01", "12abc", 0, 50000, false, 0, "Input Error!"},
                      SettingTextCase{"ScaledMoreDecimalsRounded", "0.01", "12.345", 0, 50000, true, 1235,
                                      "12.35"},
                      SettingTextCase{"TenthsRoundedLikeACell", "0.1", "12.37", 0, 50000, true, 124, "12.4"},
                      SettingTextCase{"RoundedPastTheLimit", "0.1", "50.06", 0, 500, false, 0,
                                      "Value too large!"},
                      SettingTextCase{"ScaledTooLarge", "0.01", "600.00", 0, 50000, false, 0, "Value too large!"},
                      SettingTextCase{"ScaledTooSmall", "0.01", "-1", 0, 50000, false, 0, "Value too small!"},
                      SettingTextCase{"DecimalSigned", "1", "-5", -10, 10, true, -5, "-5"},
                      SettingTextCase{"DecimalTrailingLetter", "1", "100x", 0, 1000, false, 0, "Input Error!"},
                      SettingTextCase{"DecimalTooLarge", "1", "11", -10, 10, false, 0, "Value too large!"},
                      SettingTextCase{"Hex", "4", "00FF", 0, 0xFFFF, true, 0xFF, "00FF"},
                      SettingTextCase{"HexNotHex", "4", "00FG", 0, 0xFFFF, false, 0, "Input Error!"},
                      SettingTextCase{"GroupIndex", "6", "01.05", 0, 0x0A63, true, 0x0105, "01.05"},
                      SettingTextCase{"GroupIndexLetters", "6", "01.x5", 0, 0x0A63, false, 0, "Input Error!"},
                      SettingTextCase{"Empty", "0.01", "", 0, 50000, false, 0, ""},
                      SettingTextCase{"ShowsAMessage", "0.01", "Value too large!", 0, 50000, false, 0,
                                      "Value too large!"},
                      SettingTextCase{"UnknownFormat", "x", "12", 0, 50000, false, 0, "12"}),
    [](const auto& info) { return std::string(info.param.name); });

// A setting box and a parameter cell follow one rule: whatever one sends, the other sends too.
TEST_P(SettingText, AgreesWithAParameterCell) {
    const SettingTextCase& c = GetParam();
    const MonitorCommands::SettingValue box =
        MonitorCommands::CheckSettingText(c.formatCode, c.text, c.minimum, c.maximum);
    const WriteValue cell = ValueForWrite(c.formatCode, c.text, c.minimum, c.maximum);
    EXPECT_EQ(box.ok, cell.ok);
    // Not guarded by ok, so the two functions must also return the same raw value for text they
    // refuse.
    EXPECT_EQ(box.raw, cell.raw);
}

}  // namespace
