/*
 * Feeds raw request frames to a ModbusRtuSlave in front of a SimulatedDrive and compares the
 * answer byte for byte, with no serial line or thread involved. Requests and expected answers are
 * written without their check word, and WithCrc completes both, so a mismatch points at the body
 * unless a test spoils the check word itself. The parameterised cases cover ordinary answers,
 * exceptions and silence; the single tests after them cover damaged frames and the fault switches,
 * which reach the slave through SetFaults on the drive it holds.
 */
#include <gtest/gtest.h>

#include <vector>

#include "protocol/ModbusRtu.h"
#include "sim/ModbusRtuSlave.h"
#include "sim/PlainRegisterMap.h"

namespace {
// Appends the check word low byte first, the order Modbus RTU puts on the wire. The vector is
// taken by value, so the caller's bytes stay as they were.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> bytes) {
    const uint16_t crc = ModbusRtu::Crc16(bytes.data(), static_cast<uint8_t>(bytes.size()));
    bytes.push_back(crc & 0xFF);
    bytes.push_back(crc >> 8);
    return bytes;
}

struct SlaveCase {
    // Becomes part of the test's name, so it must be unique and hold only characters GoogleTest
    // accepts there.
    const char* name;
    std::vector<uint8_t> request;   // without check word
    std::vector<uint8_t> expected;  // without check word; empty: no answer
};

class ModbusRtuSlaveAnswers : public ::testing::TestWithParam<SlaveCase> {};
}  // namespace

TEST_P(ModbusRtuSlaveAnswers, AnswersLikeADrive) {
    // 1000 is the highest value a write may carry: 0x03E8 (1000) is echoed, while 0x03E9 (1001)
    // brings exception 3.
    SimulatedDrive drive({1, 5}, std::make_unique<PlainRegisterMap>(0, 1000));
    ModbusRtuSlave slave(drive);
    const auto request = WithCrc(GetParam().request);
    const auto answer = slave.Answer(request.data(), request.size());
    // Silence has to stay an empty vector; WithCrc would turn it into a two-byte frame that no
    // answer matches.
    const auto expected = GetParam().expected.empty() ? std::vector<uint8_t>{} : WithCrc(GetParam().expected);
    EXPECT_EQ(answer, expected);
}

// An exception answer carries the function with its top bit set, then the code: 3 becomes 0x83, 6
// becomes 0x86.
INSTANTIATE_TEST_SUITE_P(
    Frames, ModbusRtuSlaveAnswers,
    ::testing::Values(SlaveCase{"ReadTwoRegistersHoldingTheirAddress",
                                {1, 3, 0x01, 0x02, 0, 2},
                                {1, 3, 4, 0x01, 0x02, 0x01, 0x03}},
                      SlaveCase{"SecondStationAnswers", {5, 3, 0x00, 0x10, 0, 1}, {5, 3, 2, 0x00, 0x10}},
                      SlaveCase{"OtherStationIsIgnored", {2, 3, 0x01, 0x02, 0, 1}, {}},
                      SlaveCase{
                          "WriteIsEchoed", {1, 6, 0x01, 0x86, 0x03, 0xE8}, {1, 6, 0x01, 0x86, 0x03, 0xE8}},
                      SlaveCase{"WriteAboveLimitIsException3", {1, 6, 0x01, 0x86, 0x03, 0xE9}, {1, 0x86, 3}},
                      SlaveCase{"UnknownRegisterIsException2", {1, 3, 0x30, 0x00, 0, 1}, {1, 0x83, 2}},
                      SlaveCase{"ReadRunningPastTheMapIsException2", {1, 3, 0x2F, 0xFF, 0, 2}, {1, 0x83, 2}},
                      SlaveCase{"ZeroRegistersIsException3", {1, 3, 0x01, 0x00, 0, 0}, {1, 0x83, 3}},
                      SlaveCase{"126RegistersIsException3", {1, 3, 0x01, 0x00, 0, 126}, {1, 0x83, 3}},
                      SlaveCase{"OtherFunctionIsException1", {1, 4, 0x01, 0x00, 0, 1}, {1, 0x84, 1}},
                      // A read whose body is cut short or runs on is no request a drive can serve.
                      SlaveCase{"ReadOfTwoBytesIsException1", {1, 3}, {1, 0x83, 1}},
                      SlaveCase{"ReadCutShortIsException1", {1, 3, 0x01, 0x02, 0}, {1, 0x83, 1}},
                      SlaveCase{"ReadRunningOnIsException1", {1, 3, 0x01, 0x02, 0, 1, 0}, {1, 0x83, 1}},
                      SlaveCase{"StationAloneGetsNoAnswer", {1}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(ModbusRtuSlave, FrameWithBadCheckWordGetsNoAnswer) {
    SimulatedDrive drive({1}, std::make_unique<PlainRegisterMap>());
    ModbusRtuSlave slave(drive);
    auto request = WithCrc({1, 3, 0x01, 0x02, 0, 1});
    // Flips one bit of the check word only, so the request body is still one the slave would
    // otherwise answer.
    request.back() ^= 1;
    EXPECT_TRUE(slave.Answer(request.data(), request.size()).empty());
}

TEST(ModbusRtuSlave, FaultSwitchesChangeTheAnswer) {
    SimulatedDrive drive({1}, std::make_unique<PlainRegisterMap>());
    ModbusRtuSlave slave(drive);
    const auto request = WithCrc({1, 3, 0x01, 0x02, 0, 1});

    SimFaults faults;
    faults.silent = true;
    drive.SetFaults(faults);
    EXPECT_TRUE(slave.Answer(request.data(), request.size()).empty());

    // Resetting first keeps one switch on at a time, since the same drive serves all three parts.
    faults = {};
    faults.answerFromStation248 = true;
    drive.SetFaults(faults);
    // The check word matches the changed station number, so only the station byte gives this
    // answer away.
    EXPECT_EQ(slave.Answer(request.data(), request.size()), WithCrc({248, 3, 2, 0x01, 0x02}));

    faults = {};
    faults.badCrcEvery = 2;
    drive.SetFaults(faults);
    const auto good = WithCrc({1, 3, 2, 0x01, 0x02});
    int corrupted = 0;
    // Any six answers in a row hold three multiples of two, so the result does not depend on where
    // the count stood before.
    for (int i = 0; i < 6; ++i) {
        if (slave.Answer(request.data(), request.size()) != good) ++corrupted;
    }
    EXPECT_EQ(corrupted, 3);
}

TEST(ModbusRtuSlave, BadCheckWordOfOneStationSparesTheOthers) {
    SimulatedDrive drive({1, 5}, std::make_unique<PlainRegisterMap>());
    ModbusRtuSlave slave(drive);
    SimFaults faults;
    faults.badCrcEvery = 1;
    faults.badCrcStation = 5;
    drive.SetFaults(faults);
    const auto toStation1 = WithCrc({1, 3, 0x00, 0x10, 0, 1});
    const auto toStation5 = WithCrc({5, 3, 0x00, 0x10, 0, 1});
    EXPECT_EQ(slave.Answer(toStation1.data(), toStation1.size()), WithCrc({1, 3, 2, 0x00, 0x10}));
    const auto answer5 = slave.Answer(toStation5.data(), toStation5.size());
    // The spoiled answer keeps its full length: three header bytes, one register and the check
    // word.
    ASSERT_EQ(answer5.size(), 7u);
    EXPECT_FALSE(ModbusRtu::HasValidCrc(answer5.data(), answer5.size()));
    EXPECT_EQ(drive.Counts().corrupted, 1u);
}

TEST(ModbusRtuSlave, LongFrameWhoseCheckWordCoversOnlyItsStartIsNotAnswered) {
    SimulatedDrive drive({1}, std::make_unique<PlainRegisterMap>(0, 1000));
    ModbusRtuSlave slave(drive);
    // A read request, then filler up to 262 bytes, then the check word of the first 6 bytes only: a check
    // over a length cut to 8 bits would accept it.
    std::vector<uint8_t> frame{1, 3, 0x01, 0x02, 0, 1};
    // Must be taken before the resize, while the frame is still the six bytes of the read request.
    const uint16_t shortCrc = ModbusRtu::Crc16(frame.data(), frame.size());
    // 262 cut to 8 bits is 262 - 256 = 6, exactly the length the check word was computed over.
    frame.resize(262, 0);
    frame.push_back(shortCrc & 0xFF);
    frame.push_back(shortCrc >> 8);
    EXPECT_TRUE(slave.Answer(frame.data(), frame.size()).empty());
}
