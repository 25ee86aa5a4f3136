/*
 * Checks the one-line descriptions that FrameMeaning gives for raw Modbus RTU frames and for CAN
 * drive frames. Each table row carries a side, the bytes and the exact expected text; the side
 * picks the request or the answer decoder, because the same bytes read differently from each end,
 * as "write 0x2000 = 1" and "echo 0x2000 = 1" show. Bytes that do not decode fall back to a length
 * with a function or command number where one is present, so the tables mix readable frames with
 * cut and foreign ones. Separate tests cover exception texts, null input and hex output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/CanDriveFrame.h"
#include "protocol/FrameMeaning.h"

namespace {

enum class Side { Request, Answer };

struct MeaningCase {
    const char* name;
    Side side;
    std::vector<uint8_t> frame;
    const char* meaning;
};

class FrameMeanings : public ::testing::TestWithParam<MeaningCase> {};

TEST_P(FrameMeanings, SaysWhatTheFrameMeans) {
    const auto& c = GetParam();
    const std::string meaning = c.side == Side::Request ? FrameMeaning::OfRequest(c.frame.data(), c.frame.size())
                                                        : FrameMeaning::OfAnswer(c.frame.data(), c.frame.size());
    // One operand is a std::string, so the texts are compared by content although the table holds
    // plain pointers.
    EXPECT_EQ(meaning, c.meaning);
}

// Values are read high byte first: 0x13 0x88 gives 5000 and 0x00 0x64 gives 100. The text does not
// depend on a valid check word: a six-byte read request without one still decodes, and so does the
// refusal with code 0x0B, whose last two bytes do not match its content. An answer's byte count
// must be even and covered by the frame; a count of 3, or a count of 4 with two bytes present,
// yields the fallback text.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameMeanings,
    ::testing::Values(
        MeaningCase{"Read", Side::Request, {0x01, 0x03, 0x01, 0x02, 0x00, 0x01, 0x24, 0x36}, "read 0x0102 \u00D71"},
        MeaningCase{"Write", Side::Request, {0x01, 0x06, 0x20, 0x00, 0x00, 0x01, 0x43, 0xCA}, "write 0x2000 = 1"},
        MeaningCase{"ReadWithoutCheckWord", Side::Request, {0x01, 0x03, 0xFF, 0xFF, 0x00, 0x7D}, "read 0xFFFF \u00D7125"},
        MeaningCase{"RequestTooShort", Side::Request, {0x01, 0x03, 0x01}, "3 bytes, function 0x03"},
        MeaningCase{"RequestOfAnotherFunction", Side::Request, {0x01, 0x10, 0x20, 0x00, 0x00, 0x01, 0x02, 0x00},
                    "8 bytes, function 0x10"},
        MeaningCase{"OneByte", Side::Request, {0x01}, "1 byte"},
        MeaningCase{"NoBytes", Side::Answer, {}, "0 bytes"},
        MeaningCase{"AnswerOneValue", Side::Answer, {0x01, 0x03, 0x02, 0x13, 0x88, 0xB5, 0x12}, "answer 5000"},
        MeaningCase{"AnswerTwoValues", Side::Answer, {0x01, 0x03, 0x04, 0x13, 0x88, 0x00, 0x64, 0x7F, 0x76},
                    "answer 5000 100"},
        MeaningCase{"AnswerOfNoValues", Side::Answer, {0x01, 0x03, 0x00, 0x20, 0xF0}, "answer"},
        MeaningCase{"Echo", Side::Answer, {0x01, 0x06, 0x20, 0x00, 0x00, 0x01, 0x43, 0xCA}, "echo 0x2000 = 1"},
        MeaningCase{"Refusal", Side::Answer, {0x01, 0x83, 0x02, 0xC0, 0xF1}, "exception 2: illegal data address"},
        MeaningCase{"RefusalOfAWrite", Side::Answer, {0x01, 0x86, 0x03, 0x02, 0x61}, "exception 3: illegal data value"},
        MeaningCase{"RefusalOfAnUnnamedCode", Side::Answer, {0x01, 0x83, 0x0B, 0x00, 0x00}, "exception 11"},
        MeaningCase{"AnswerOddByteCount", Side::Answer, {0x01, 0x03, 0x03, 0x13, 0x88, 0x00, 0x00, 0x00},
                    "8 bytes, function 0x03"},
        MeaningCase{"AnswerCutShort", Side::Answer, {0x01, 0x03, 0x04, 0x13, 0x88}, "5 bytes, function 0x03"},
        MeaningCase{"EchoCutShort", Side::Answer, {0x01, 0x06, 0x20, 0x00}, "4 bytes, function 0x06"},
        MeaningCase{"AnswerOfAnotherFunction", Side::Answer, {0x01, 0x04, 0x02, 0x00, 0x01}, "5 bytes, function 0x04"}),
    [](const auto& info) { return info.param.name; });

TEST(FrameMeaning, ExceptionTextsNameTheFourStandardCodes) {
    EXPECT_EQ(FrameMeaning::ExceptionText(1), "exception 1: illegal function");
    EXPECT_EQ(FrameMeaning::ExceptionText(2), "exception 2: illegal data address");
    EXPECT_EQ(FrameMeaning::ExceptionText(3), "exception 3: illegal data value");
    EXPECT_EQ(FrameMeaning::ExceptionText(4), "exception 4: server device failure");
    // A code without a known text gives its decimal number alone, with no colon after it; 0 and
    // 255 probe both ends of a byte.
    EXPECT_EQ(FrameMeaning::ExceptionText(0), "exception 0");
    EXPECT_EQ(FrameMeaning::ExceptionText(255), "exception 255");
}

TEST(FrameMeaning, MissingBytesAreNoFrameWhateverTheLengthClaims) {
    EXPECT_EQ(FrameMeaning::OfRequest(nullptr, 0), "0 bytes");
    // A null pointer outranks the length: eight claimed bytes still report 0, so the pointer has
    // to be tested before a byte is read or the length is printed.
    EXPECT_EQ(FrameMeaning::OfRequest(nullptr, 8), "0 bytes");
    EXPECT_EQ(FrameMeaning::OfAnswer(nullptr, 5), "0 bytes");
}

TEST(FrameMeaning, HexIsUpperCaseBytesSeparatedBySingleSpaces) {
    const uint8_t bytes[] = {0x01, 0x03, 0xAB, 0x0F, 0xF0};
    EXPECT_EQ(FrameMeaning::Hex(bytes, sizeof bytes), "01 03 AB 0F F0");
    // Spaces stand between bytes only, so one byte gives two characters and the five above give
    // fourteen.
    EXPECT_EQ(FrameMeaning::Hex(bytes, 1), "01");
    EXPECT_EQ(FrameMeaning::Hex(nullptr, 0), "");
}

struct CanCase {
    const char* name;
    Side side;
    // Passed beside the data, because the four data bytes hold only a value and an address.
    uint8_t command;
    std::vector<uint8_t> data;
    const char* meaning;
};

class CanFrameMeanings : public ::testing::TestWithParam<CanCase> {};

TEST_P(CanFrameMeanings, SaysWhatTheFrameMeans) {
    const auto& c = GetParam();
    const std::string meaning = c.side == Side::Request
                                    ? FrameMeaning::OfCanRequest(c.command, c.data.data(), c.data.size())
                                    : FrameMeaning::OfCanAnswer(c.command, c.data.data(), c.data.size());
    EXPECT_EQ(meaning, c.meaning);
}

// In the CAN data the value comes first and the address last, the reverse of a Modbus write: 0x00
// 0x01 0x20 0x00 is value 1 for register 0x2000. A read request leaves the value at zero and names
// only the address. Three bytes are too few to decode, even with a known command.
INSTANTIATE_TEST_SUITE_P(
    Frames, CanFrameMeanings,
    ::testing::Values(
        CanCase{"Read", Side::Request, CanDriveFrame::kCommandRead, {0x00, 0x00, 0x01, 0x02}, "read 0x0102"},
        CanCase{"Write", Side::Request, CanDriveFrame::kCommandWrite, {0x00, 0x01, 0x20, 0x00}, "write 0x2000 = 1"},
        CanCase{"Answer", Side::Answer, CanDriveFrame::kCommandRead, {0x13, 0x88, 0x01, 0x02}, "answer 5000"},
        CanCase{"Echo", Side::Answer, CanDriveFrame::kCommandWrite, {0x00, 0x01, 0x20, 0x00}, "echo 0x2000 = 1"},
        CanCase{"Refusal", Side::Answer, CanDriveFrame::kCommandError, {0x00, 0x00, 0x01, 0x02}, "refused"},
        CanCase{"UnknownCommand", Side::Answer, 0x07, {0x00, 0x00, 0x01, 0x02}, "4 bytes, command 0x07"},
        CanCase{"ShortRequest", Side::Request, CanDriveFrame::kCommandRead, {0x00, 0x00, 0x01}, "3 bytes, command 0x04"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
