// Frames whose lengths disagree with what they say of themselves: too short to hold what their header
// promises, longer than it, or wider than a record. Every reply parser refuses them, reads no byte past
// the frame and writes no byte past the record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "protocol/CanDriveFrame.h"
#include "protocol/FrameMeaning.h"
#include "protocol/ModbusRtu.h"
#include "protocol/UsbFrame.h"

namespace {
using Bytes = std::vector<uint8_t>;

Bytes WithCrc(Bytes body) {
    ModbusRtu::AppendCrc(body);
    return body;
}

// A body of n bytes after station and function: the given head, then filler.
Bytes Body(uint8_t station, uint8_t function, std::vector<uint8_t> head, size_t n) {
    Bytes body{station, function};
    body.insert(body.end(), head.begin(), head.end());
    while (body.size() < n) body.push_back(static_cast<uint8_t>(0x10 + body.size()));
    body.resize(n);
    return body;
}

// A record with room behind it that the parser must leave as it was.
struct GuardedRecord {
    MessageRecord reply{};
    uint8_t behind[256];
    GuardedRecord() {
        reply.tag = 0xABCD;
        std::memset(behind, 0xA5, sizeof behind);
    }
    bool BehindUntouched() const {
        for (uint8_t byte : behind) {
            if (byte != 0xA5) return false;
        }
        return true;
    }
};

struct LengthCase {
    const char* name;
    Bytes frame;
    int result;
};

std::string CaseName(const ::testing::TestParamInfo<LengthCase>& info) {
    return info.param.name;
}

class RtuReplyLengths : public ::testing::TestWithParam<LengthCase> {};
}  // namespace

TEST_P(RtuReplyLengths, RefusesEveryLengthTheFrameDoesNotHold) {
    const LengthCase& c = GetParam();
    // The frame sits at the end of its own allocation, so a read past it is a read past the heap block.
    const Bytes frame = c.frame;
    GuardedRecord guarded;
    EXPECT_EQ(ModbusRtu::ParseReply(frame.data(), frame.size(), 0x01, 0x02, guarded.reply), c.result);
    EXPECT_TRUE(guarded.BehindUntouched()) << "bytes written past the record";
    if (c.result == ModbusRtu::kReplyReady) {
        EXPECT_LE(guarded.reply.byteCount, MessageRecord::kDataBytes);
        if (guarded.reply.function == FunctionCode::kReadRegisters)
            EXPECT_EQ(guarded.reply.byteCount + ModbusRtu::kReadReplyOverhead, static_cast<int>(frame.size()));
    } else if (c.result != ModbusRtu::kImpossibleStation) {
        EXPECT_EQ(guarded.reply.tag, 0xABCDu) << "a refused frame leaves the reply as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(
    ShortAndWide, RtuReplyLengths,
    ::testing::Values(
        LengthCase{"NoBytes", {}, ModbusRtu::kFrameTooShort},
        LengthCase{"OneByte", {0x01}, ModbusRtu::kFrameTooShort},
        LengthCase{"TwoBytes", {0x01, 0x03}, ModbusRtu::kFrameTooShort},
        // One byte and its check word: whatever the check word makes of the function, it is no answer.
        LengthCase{"ThreeBytesWithCheckWord", WithCrc({0x01}), ModbusRtu::kUnknownFunction},
        // Station and function 03 with a valid check word: the byte count would be the check word.
        LengthCase{"FourByteReadOfStation1", {0x01, 0x03, 0x40, 0x21}, ModbusRtu::kFrameTooShort},
        LengthCase{"FourByteReadOfStation193", WithCrc({193, 0x03}), ModbusRtu::kFrameTooShort},
        LengthCase{"FourByteReadOfStation246", WithCrc({246, 0x03}), ModbusRtu::kFrameTooShort},
        LengthCase{"FourByteException", WithCrc({0x01, 0x83}), ModbusRtu::kFrameTooShort},
        LengthCase{"FourByteEcho", WithCrc({0x01, 0x06}), ModbusRtu::kFrameTooShort},
        LengthCase{"FiveByteReadOfNoValues", WithCrc({0x01, 0x03, 0x00}), ModbusRtu::kReplyReady},
        LengthCase{"FiveByteReadCountTooBig", WithCrc({0x01, 0x03, 0x02}), ModbusRtu::kBadByteCount},
        LengthCase{"FiveByteException", WithCrc({0x01, 0x83, 0x02}), ModbusRtu::kReplyReady},
        LengthCase{"FiveByteEcho", WithCrc({0x01, 0x06, 0x01}), ModbusRtu::kFrameTooShort},
        LengthCase{"SixByteReadCountTooBig", WithCrc({0x01, 0x03, 0x02, 0x13}), ModbusRtu::kBadByteCount},
        LengthCase{"SixByteReadCountTooSmall", WithCrc({0x01, 0x03, 0x00, 0x13}), ModbusRtu::kBadByteCount},
        LengthCase{"SixByteException", WithCrc({0x01, 0x83, 0x02, 0x00}), ModbusRtu::kFrameTooLong},
        LengthCase{"SixByteEcho", WithCrc({0x01, 0x06, 0x01, 0x02}), ModbusRtu::kFrameTooShort},
        LengthCase{"SevenByteReadOfOneValue", WithCrc({0x01, 0x03, 0x02, 0x13, 0x88}), ModbusRtu::kReplyReady},
        LengthCase{"SevenByteReadOddCount", WithCrc({0x01, 0x03, 0x01, 0x13, 0x88}), ModbusRtu::kBadByteCount},
        LengthCase{"SevenByteReadCountTooBig", WithCrc({0x01, 0x03, 0x04, 0x13, 0x88}), ModbusRtu::kBadByteCount},
        LengthCase{"SevenByteReadCountTooSmall", WithCrc({0x01, 0x03, 0x00, 0x13, 0x88}),
                   ModbusRtu::kBadByteCount},
        LengthCase{"SevenByteEcho", WithCrc({0x01, 0x06, 0x01, 0x02, 0x13}), ModbusRtu::kFrameTooShort},
        LengthCase{"EightByteEcho", WithCrc({0x01, 0x06, 0x01, 0x02, 0x13, 0x88}), ModbusRtu::kReplyReady},
        LengthCase{"EightByteReadCountTooSmall", WithCrc({0x01, 0x03, 0x02, 0x13, 0x88, 0x00}),
                   ModbusRtu::kBadByteCount},
        LengthCase{"EightByteReadOddCount", WithCrc({0x01, 0x03, 0x03, 0x13, 0x88, 0x00}),
                   ModbusRtu::kBadByteCount},
        LengthCase{"NineByteEcho", WithCrc({0x01, 0x06, 0x01, 0x02, 0x13, 0x88, 0x00}), ModbusRtu::kFrameTooLong},
        LengthCase{"TenRegistersFillTheRecord", WithCrc(Body(0x01, 0x03, {20}, 23)), ModbusRtu::kReplyReady},
        // Eleven registers declared in a frame of ten registers' length: wider than a record holds.
        LengthCase{"ElevenRegistersDeclaredInTenRegistersOfBytes", WithCrc(Body(0x01, 0x03, {22}, 23)),
                   ModbusRtu::kBadByteCount},
        LengthCase{"ElevenRegistersWhole", WithCrc(Body(0x01, 0x03, {22}, 25)), ModbusRtu::kFrameTooLong},
        LengthCase{"LargestByteCountInAShortFrame", WithCrc(Body(0x01, 0x03, {0xFE}, 5)), ModbusRtu::kBadByteCount},
        LengthCase{"LargestByteCountInTheLongestFrame", WithCrc(Body(0x01, 0x03, {0xFE}, 23)),
                   ModbusRtu::kBadByteCount},
        // The impossible station is told first, from the first byte alone.
        LengthCase{"FourByteReadOfStation248", WithCrc({248, 0x03}), ModbusRtu::kImpossibleStation}),
    CaseName);

// The serial link's 4-byte frame of every station: none is an answer, whatever its check word says.
TEST(RtuReplyLengths, NoStationsFourByteReadIsTakenAsAnAnswer) {
    for (int station = 1; station <= 247; ++station) {
        const Bytes frame = WithCrc({static_cast<uint8_t>(station), FunctionCode::kReadRegisters});
        GuardedRecord guarded;
        EXPECT_EQ(ModbusRtu::ParseReply(frame.data(), frame.size(), 0x01, 0x02, guarded.reply),
                  ModbusRtu::kFrameTooShort)
            << "station " << station;
        EXPECT_TRUE(guarded.BehindUntouched()) << "station " << station;
    }
}

namespace {
struct UsbCase {
    const char* name;
    Bytes rtu;
    bool parsed;
    bool odd;
};

class UsbReplyLengths : public ::testing::TestWithParam<UsbCase> {};
}  // namespace

TEST_P(UsbReplyLengths, ParsesOnlyAFrameWhoseLengthsAgree) {
    const UsbCase& c = GetParam();
    const UsbFrame::Frame frame = UsbFrame::Wrap(c.rtu.data(), static_cast<int>(c.rtu.size()));
    GuardedRecord guarded;
    bool odd = false;
    EXPECT_EQ(UsbFrame::ParseReplyFrame(frame.data(), UsbFrame::kSize, 0x01, 0x02, guarded.reply, odd), c.parsed);
    EXPECT_EQ(odd, c.odd);
    EXPECT_TRUE(guarded.BehindUntouched());
    if (c.parsed) {
        EXPECT_LE(guarded.reply.byteCount, MessageRecord::kDataBytes);
    } else {
        EXPECT_EQ(guarded.reply.tag, 0xABCDu);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ShortAndWide, UsbReplyLengths,
    ::testing::Values(UsbCase{"FourByteRead", WithCrc({0x01, 0x03}), false, false},
                      UsbCase{"FourByteEcho", WithCrc({0x01, 0x06}), false, false},
                      UsbCase{"ReadOfOneValue", WithCrc({0x01, 0x03, 0x02, 0x13, 0x88}), true, false},
                      UsbCase{"ReadCountTooBig", WithCrc({0x01, 0x03, 0x04, 0x13, 0x88}), false, false},
                      UsbCase{"ReadCountTooSmall", WithCrc({0x01, 0x03, 0x00, 0x13, 0x88}), false, false},
                      UsbCase{"ReadOddCount", WithCrc({0x01, 0x03, 0x01, 0x13, 0x88}), false, true},
                      UsbCase{"TenRegisters", WithCrc(Body(0x01, 0x03, {20}, 23)), true, false},
                      UsbCase{"ElevenRegisters", WithCrc(Body(0x01, 0x03, {22}, 25)), false, false},
                      UsbCase{"LargestByteCount", WithCrc(Body(0x01, 0x03, {0xFE}, 40)), false, false},
                      UsbCase{"EchoCutShort", WithCrc({0x01, 0x06, 0x01, 0x02, 0x13}), false, false},
                      UsbCase{"EchoTooLong", WithCrc({0x01, 0x06, 0x01, 0x02, 0x13, 0x88, 0x00}), false, false}),
    [](const ::testing::TestParamInfo<UsbCase>& info) { return std::string(info.param.name); });

TEST(UsbReplyLengths, AnEnvelopeLongerThanTheBytesReceivedIsRefused) {
    const Bytes rtu = WithCrc({0x01, 0x03, 0x02, 0x13, 0x88});
    const UsbFrame::Frame frame = UsbFrame::Wrap(rtu.data(), static_cast<int>(rtu.size()));
    for (int received = 0; received < static_cast<int>(rtu.size()) + 3; ++received) {
        const Bytes cut(frame.begin(), frame.begin() + received);
        GuardedRecord guarded;
        bool odd = false;
        EXPECT_FALSE(UsbFrame::ParseReplyFrame(cut.data(), received, 0x01, 0x02, guarded.reply, odd)) << received;
    }
}

TEST(CanReplyLengths, OnlyFourDataBytesMakeAnAnswer) {
    for (int length = 0; length <= 15; ++length) {
        CanDriveFrame frame = CanDriveFrame::Answer(CanDriveFrame::kCommandRead, 1, 5000, 0x0102);
        frame.dataLength = static_cast<uint8_t>(length);
        GuardedRecord guarded;
        const auto result = frame.ToReply(0x01, 0x02, guarded.reply);
        EXPECT_EQ(result == CanDriveFrame::ReplyResult::Ready, length == CanDriveFrame::kDataLength) << length;
        if (length != CanDriveFrame::kDataLength) EXPECT_EQ(result, CanDriveFrame::ReplyResult::BadLength);
        EXPECT_TRUE(guarded.BehindUntouched());
    }
}

namespace {
struct MeaningCase {
    const char* name;
    Bytes frame;
    const char* meaning;
};

class AnswerMeaningLengths : public ::testing::TestWithParam<MeaningCase> {};
}  // namespace

// The traffic view and the monitor describe any frame heard; a byte count the frame does not hold is
// told as the frame's length, never read past its end.
TEST_P(AnswerMeaningLengths, DescribesOnlyWhatTheFrameHolds) {
    const MeaningCase& c = GetParam();
    const Bytes frame = c.frame;
    EXPECT_EQ(FrameMeaning::OfAnswer(frame.data(), frame.size()), c.meaning);
}

INSTANTIATE_TEST_SUITE_P(
    ShortAndWide, AnswerMeaningLengths,
    ::testing::Values(MeaningCase{"FourByteRead", {0x01, 0x03, 0x40, 0x21}, "4 bytes, function 0x03"},
                      MeaningCase{"LargestByteCount", WithCrc({0x01, 0x03, 0xFE, 0x13, 0x88}), "7 bytes, function 0x03"},
                      MeaningCase{"FourByteEcho", WithCrc({0x01, 0x06}), "4 bytes, function 0x06"},
                      MeaningCase{"TwoByteException", {0x01, 0x83}, "2 bytes, function 0x83"}),
    [](const ::testing::TestParamInfo<MeaningCase>& info) { return std::string(info.param.name); });
