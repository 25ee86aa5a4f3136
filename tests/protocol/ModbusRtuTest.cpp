/*
 * Pins down the Modbus RTU codec byte by byte: building requests, parsing replies, computing check
 * words and deciding whether a parsed reply belongs to a given request. Request tests go from a
 * MessageRecord to a fixed eight-byte frame; reply tests go from bytes through ParseReply to a
 * result code and a filled record. Read and exception replies carry no register address, so the
 * caller hands ParseReply the address it sent last, and ReplyAnswers later compares the record
 * with the request. The worked examples at the end run these steps in sequence on complete frames.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "protocol/ModbusRtu.h"

namespace {
// Appends the check word low byte first, as Modbus RTU sends it: 0x1F94 goes out as 0x94 0x1F. The
// length passes through uint8_t, so a body must stay within 255 bytes; the longest one built here
// has 23.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> bytes) {
    const uint16_t crc = ModbusRtu::Crc16(bytes.data(), static_cast<uint8_t>(bytes.size()));
    bytes.push_back(crc & 0xFF);
    bytes.push_back(crc >> 8);
    return bytes;
}
}  // namespace

TEST(ModbusRtu, CrcOfDigitsIsTheStandardCheckValue) {
    const char* digits = "123456789";
    // The length is 9, not 10, so the string's terminating zero stays out of the sum. 0x4B37 is
    // the published check value of CRC-16/MODBUS for these digits.
    EXPECT_EQ(ModbusRtu::Crc16(reinterpret_cast<const uint8_t*>(digits), 9), 0x4B37);
}

struct RequestCase {
    const char* name;
    MessageRecord request;
    std::array<uint8_t, 8> frame;
};

class ModbusRequestFrames : public ::testing::TestWithParam<RequestCase> {};

TEST_P(ModbusRequestFrames, BuildsTheFrameByteForByte) {
    std::array<uint8_t, 8> frame{};
    // Fatal on purpose: after a refused build the array comparison below would only add noise.
    ASSERT_TRUE(ModbusRtu::BuildRequest(GetParam().request, frame));
    EXPECT_EQ(frame, GetParam().frame);
}

// Address and value go out high byte first, the check word low byte first. The last row passes
// station 0x101 and expects the same frame as station 1, since only the low eight bits of the
// station fit into the frame. The names become part of the test names, so they must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Vectors, ModbusRequestFrames,
                         ::testing::Values(RequestCase{"ReadOneRegister",
                                                       MessageRecord::ReadRequest(1, 0x0185, 1),
                                                       {0x01, 0x03, 0x01, 0x85, 0x00, 0x01, 0x94, 0x1F}},
                                           RequestCase{"WriteValue",
                                                       MessageRecord::WriteRequest(1, 0x0186, 0x3700),
                                                       {0x01, 0x06, 0x01, 0x86, 0x37, 0x00, 0x7F, 0xEF}},
                                           RequestCase{"StationKeepsLowByte",
                                                       MessageRecord::ReadRequest(0x101, 0x0185, 1),
                                                       {0x01, 0x03, 0x01, 0x85, 0x00, 0x01, 0x94, 0x1F}}),
                         [](const auto& info) { return info.param.name; });

TEST(ModbusRtu, WriteWithMoreThanTwoValueBytesIsNotFramed) {
    MessageRecord request = MessageRecord::WriteRequest(1, 0x0102, 5);
    // The frame has room for one 16-bit value, so a count above 2 has to be refused instead of
    // being cut down to fit.
    request.byteCount = 3;
    std::array<uint8_t, 8> frame{};
    EXPECT_FALSE(ModbusRtu::BuildRequest(request, frame));
}

struct ReplyCase {
    const char* name;
    std::vector<uint8_t> frame;
    int result;
};

class ModbusReplyResults : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ModbusReplyResults, ClassifiesTheFrame) {
    MessageRecord reply{};
    // A marker that no frame supplies: if it survives the call, a rejected frame did not overwrite
    // the caller's record.
    reply.tag = 0xABCD;
    const auto& c = GetParam();
    EXPECT_EQ(ModbusRtu::ParseReply(c.frame.data(), c.frame.size(), 1, 2, reply), c.result);
    // Two results are left out of the check. A ready reply fills the record, and for an impossible
    // station the test makes no promise about what the record holds.
    if (c.result != ModbusRtu::kReplyReady && c.result != ModbusRtu::kImpossibleStation) {
        EXPECT_EQ(reply.tag, 0xABCDu) << "reply must stay unchanged";
    }
}

// Builds a read reply of 3 + 2 * registers + 2 bytes, so ten registers give 25. Each data byte
// equals its own index, which makes a shifted or lost byte visible: register 9 holds bytes 18 and
// 19.
std::vector<uint8_t> ReadReplyOf(int registers) {
    std::vector<uint8_t> f{1, 3, static_cast<uint8_t>(2 * registers)};
    for (int i = 0; i < 2 * registers; ++i) f.push_back(static_cast<uint8_t>(i));
    return WithCrc(f);
}

// The longest accepted case has 25 bytes. Rows that test a later stage carry a correct check word,
// otherwise kCrcMismatch could hide the result they are after. MoreDataDeclaredThanHeld announces
// 4 data bytes but has 2; OddByteCount really holds its 3 bytes, so it is the odd count itself
// that is refused.
INSTANTIATE_TEST_SUITE_P(
    Vectors, ModbusReplyResults,
    ::testing::Values(ReplyCase{"TenRegistersFit", ReadReplyOf(10), ModbusRtu::kReplyReady},
                      ReplyCase{"TwentySixBytesTooLong",
                                [] {
                                    auto f = ReadReplyOf(10);
                                    // A zero byte after a frame with a correct Modbus CRC leaves
                                    // the remainder at zero, so these 26 bytes still end in a
                                    // matching check word. The refusal therefore has to come from
                                    // the length and not from the checksum.
                                    f.push_back(0);
                                    return f;
                                }(),
                                ModbusRtu::kFrameTooLong},
                      ReplyCase{"TwoBytesTooShort", {1, 3}, ModbusRtu::kFrameTooShort},
                      ReplyCase{"BadCrc", {1, 3, 2, 0, 5, 0x00, 0x00}, ModbusRtu::kCrcMismatch},
                      ReplyCase{"Station248", WithCrc({248, 3, 2, 0, 5}), ModbusRtu::kImpossibleStation},
                      ReplyCase{"UnknownFunction", WithCrc({1, 4, 2, 0, 5}), ModbusRtu::kUnknownFunction},
                      ReplyCase{"OddByteCount", WithCrc({1, 3, 3, 0, 5, 6}), ModbusRtu::kBadByteCount},
                      ReplyCase{"MoreDataDeclaredThanHeld", WithCrc({1, 3, 4, 0, 5}),
                                ModbusRtu::kBadByteCount},
                      ReplyCase{"ShortWriteEcho", WithCrc({1, 6, 1}), ModbusRtu::kFrameTooShort}),
    [](const auto& info) { return info.param.name; });

TEST(ModbusRtu, ReadReplyTakesTheAddressSentLastAndStoresValuesLowByteFirst) {
    const auto frame = WithCrc({1, 3, 4, 0x12, 0x34, 0xAB, 0xCD});
    MessageRecord reply{};
    // The reply holds no address of its own; 0x01 and 0x85 are the high and low byte of the one
    // sent last and come back as 0x0185.
    ASSERT_EQ(ModbusRtu::ParseReply(frame.data(), frame.size(), 0x01, 0x85, reply), ModbusRtu::kReplyReady);
    EXPECT_EQ(reply.station, 1u);
    EXPECT_EQ(reply.function, 3u);
    EXPECT_EQ(reply.Address(), 0x0185u);
    EXPECT_EQ(reply.byteCount, 4);
    // On the wire the high byte leads, so 0x12 0x34 must read back as 0x1234 whatever order the
    // record uses inside.
    EXPECT_EQ(reply.Value(0), 0x1234);
    EXPECT_EQ(reply.Value(1), 0xABCD);
}

TEST(ModbusRtu, TenRegisterReplyArrivesWhole) {
    const auto frame = ReadReplyOf(10);
    MessageRecord reply{};
    ASSERT_EQ(ModbusRtu::ParseReply(frame.data(), frame.size(), 0x01, 0x80, reply), ModbusRtu::kReplyReady);
    EXPECT_EQ(reply.byteCount, 20);
    // The last register of the reply: bytes 18 and 19 make 0x1213, or 4627. A record with too
    // little room would lose this one first.
    EXPECT_EQ(reply.Value(9), (18 << 8) | 19);
}

TEST(ModbusRtu, WriteEchoTakesItsOwnAddress) {
    const auto frame = WithCrc({1, 6, 0x01, 0x86, 0x37, 0x00});
    MessageRecord reply{};
    // The address 0x0909 passed here is deliberately wrong. An echo names its register, so the
    // result must be 0x0186 from the frame.
    ASSERT_EQ(ModbusRtu::ParseReply(frame.data(), frame.size(), 9, 9, reply), ModbusRtu::kReplyReady);
    EXPECT_EQ(reply.Address(), 0x0186u);
    EXPECT_EQ(reply.byteCount, 2);
    // The low byte is stored first, although the frame carries 0x37 before 0x00.
    EXPECT_EQ(reply.data[0], 0x00);
    EXPECT_EQ(reply.data[1], 0x37);
}

TEST(ModbusRtu, ExceptionReplyCarriesTheCodeAndTheAddressSentLast) {
    // A refusal is the function code with its top bit set, 0x03 becoming 0x83, followed by one
    // byte with the exception code.
    const auto frame = WithCrc({1, 0x83, 2});
    MessageRecord reply{};
    ASSERT_EQ(ModbusRtu::ParseReply(frame.data(), frame.size(), 0x01, 0x02, reply), ModbusRtu::kReplyReady);
    EXPECT_EQ(reply.function, 0x83u);
    EXPECT_EQ(reply.byteCount, 1);
    EXPECT_EQ(reply.data[0], 2);
    EXPECT_EQ(reply.Address(), 0x0102u);
}

TEST(ModbusFrameLength, KnowsWhenAReplyIsWhole) {
    const uint8_t read[] = {1, 3, 6};
    const uint8_t write[] = {1, 6};
    const uint8_t exception[] = {1, 0x86};
    // Zero means that the length cannot be told yet. A read reply needs its third byte, the data
    // count: with 6 there, the total is 3 + 6 + 2 = 11. A write echo is fixed at 8 bytes and an
    // exception at 5, so for those the function byte is enough.
    EXPECT_EQ(ModbusRtu::ExpectedReplyLength(read, 2), 0u);
    EXPECT_EQ(ModbusRtu::ExpectedReplyLength(read, 3), 11u);
    EXPECT_EQ(ModbusRtu::ExpectedReplyLength(write, 2), 8u);
    EXPECT_EQ(ModbusRtu::ExpectedReplyLength(exception, 2), 5u);
}

TEST(ModbusRtu, CheckWordCoversFramesLongerThan255Bytes) {
    // 262 bytes before the check word: an 8-bit length would check only the first 6 of them.
    std::vector<uint8_t> frame{0x01, 0x03, 0x01, 0x02, 0x00, 0x01};
    const uint16_t shortCrc = ModbusRtu::Crc16(frame.data(), frame.size());
    frame.resize(262, 0xAB);
    frame.push_back(shortCrc & 0xFF);
    frame.push_back(shortCrc >> 8);
    EXPECT_FALSE(ModbusRtu::HasValidCrc(frame.data(), frame.size()));
    // Drops the two bytes of the short check word before the right one is appended; otherwise they
    // would be summed as data.
    frame.resize(262);
    ModbusRtu::AppendCrc(frame);
    EXPECT_TRUE(ModbusRtu::HasValidCrc(frame.data(), frame.size()));
}

struct AnswerCase {
    const char* name;
    MessageRecord request;
    MessageRecord reply;
    bool answers;
};

// Fills a reply record directly, without a frame or ParseReply, so that matching is tested apart
// from parsing. The byte count follows from the values at two bytes each: {5, 6} gives 4 and an
// empty list gives 0, which is how a reply without data is made.
MessageRecord ReadReply(uint32_t station, uint32_t address, std::vector<uint16_t> values) {
    MessageRecord reply{};
    reply.station = station;
    reply.function = FunctionCode::kReadRegisters;
    reply.SetAddress(address);
    for (size_t i = 0; i < values.size(); ++i) reply.SetValue(static_cast<int>(i), values[i]);
    reply.byteCount = static_cast<uint8_t>(2 * values.size());
    return reply;
}

MessageRecord WriteEcho(uint32_t station, uint32_t address, uint16_t value) {
    // A write echo has the shape of a one-register read reply, with an address and two bytes; only
    // the function code differs.
    MessageRecord reply = ReadReply(station, address, {value});
    reply.function = FunctionCode::kWriteRegister;
    return reply;
}

MessageRecord Exception(uint32_t station, uint32_t function, uint32_t address) {
    MessageRecord reply{};
    reply.station = station;
    // The caller passes the function that was refused, not the exception code: kReadRegisters
    // turns into kReadException here.
    reply.function = FunctionCode::ExceptionOf(function);
    reply.SetAddress(address);
    reply.byteCount = 1;
    reply.data[0] = ExceptionCode::kIllegalAddress;
    return reply;
}

// Pairs a request with a candidate reply. A late or foreign reply can be well formed and still
// belong to another exchange, so parsing alone does not settle whether it may be used.
class ReplyAnswersRequest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ReplyAnswersRequest, OnlyTheAnswerToTheRequestCounts) {
    EXPECT_EQ(ReplyAnswers(GetParam().reply, GetParam().request), GetParam().answers);
}

const MessageRecord kReadTwo = MessageRecord::ReadRequest(1, 0x0102, 2);
const MessageRecord kWrite = MessageRecord::WriteRequest(1, 0x0200, 1234);

// Most rows differ from a matching pair in one respect: station, function, address, byte count or,
// for a write, the echoed value. A read of two registers needs exactly four bytes, so one value is
// too few, and two values are too many for a request of one. An exception counts only when it
// refuses the function that was sent. Refused takes the address as two bytes, so 0x02 and 0x00
// match register 0x0200.
INSTANTIATE_TEST_SUITE_P(
    Links, ReplyAnswersRequest,
    ::testing::Values(
        AnswerCase{"ReadOfTheRegistersAsked", kReadTwo, ReadReply(1, 0x0102, {5, 6}), true},
        AnswerCase{"ReadWithNoBytes", kReadTwo, ReadReply(1, 0x0102, {}), false},
        AnswerCase{"ReadOfOneRegisterTooFew", kReadTwo, ReadReply(1, 0x0102, {5}), false},
        AnswerCase{"ReadOfOneRegisterTooMany", MessageRecord::ReadRequest(1, 0x0102, 1),
                   ReadReply(1, 0x0102, {5, 6}), false},
        AnswerCase{"ReadFromAnotherStation", kReadTwo, ReadReply(2, 0x0102, {5, 6}), false},
        AnswerCase{"WriteEchoForARead", kReadTwo, WriteEcho(1, 0x0102, 5), false},
        AnswerCase{"ExceptionToTheRead", kReadTwo, Exception(1, FunctionCode::kReadRegisters, 0x0102), true},
        AnswerCase{"ExceptionToAWrite", kReadTwo, Exception(1, FunctionCode::kWriteRegister, 0x0102), false},
        AnswerCase{"EchoOfTheValueWritten", kWrite, WriteEcho(1, 0x0200, 1234), true},
        AnswerCase{"EchoOfAnotherValue", kWrite, WriteEcho(1, 0x0200, 1235), false},
        AnswerCase{"EchoOfAnotherRegister", kWrite, WriteEcho(1, 0x0201, 1234), false},
        AnswerCase{"RefusalOfTheWrite", kWrite, MessageRecord::Refused(1, 0x02, 0x00), true},
        AnswerCase{"RefusalOfAnotherRegister", kWrite, MessageRecord::Refused(1, 0x02, 0x01), false},
        AnswerCase{"NoAnswerRecord", kWrite, MessageRecord::NoAnswer(), false}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// The worked examples written out in ModbusRtu.h, byte for byte: what is built must be these bytes, and
// these bytes must parse into the record the example describes.
namespace {
using Frame = std::vector<uint8_t>;

MessageRecord Parsed(const Frame& frame, uint32_t lastAddressHigh, uint32_t lastAddressLow) {
    MessageRecord reply{};
    // EXPECT rather than ASSERT, because GoogleTest allows fatal assertions only in functions
    // returning void. After a failure the record is still returned and the checks of the caller
    // run on it.
    EXPECT_EQ(ModbusRtu::ParseReply(frame.data(), frame.size(), lastAddressHigh, lastAddressLow, reply),
              ModbusRtu::kReplyReady);
    return reply;
}

Frame Built(const MessageRecord& request) {
    std::array<uint8_t, ModbusRtu::kRequestLength> frame{};
    EXPECT_TRUE(ModbusRtu::BuildRequest(request, frame));
    // Copied into a vector, so the result can be compared directly with the literal frames.
    return {frame.begin(), frame.end()};
}

// Takes the body by value, so the check word is added to a copy and the caller's bytes stay as
// they were.
Frame WithCheckWord(Frame body) {
    ModbusRtu::AppendCrc(body);
    return body;
}
}  // namespace

TEST(ModbusWorkedExamples, ReadTwoRegisters) {
    const Frame request = {0x01, 0x03, 0x01, 0x02, 0x00, 0x02, 0x64, 0x37};
    const Frame reply = {0x01, 0x03, 0x04, 0x13, 0x88, 0x00, 0x64, 0x7F, 0x76};
    EXPECT_EQ(Built(MessageRecord::ReadRequest(1, 0x0102, 2)), request);
    const uint16_t values[] = {0x1388, 0x0064};
    EXPECT_EQ(WithCheckWord(ModbusRtu::ReadAnswerBody(1, values, 2)), reply);
    // Three bytes are enough to know the length: 3 + 4 data bytes + 2 = 9.
    EXPECT_EQ(ModbusRtu::ExpectedReplyLength(reply.data(), 3), reply.size());

    const MessageRecord parsed = Parsed(reply, 0x01, 0x02);
    EXPECT_EQ(parsed.station, 1u);
    EXPECT_EQ(parsed.function, FunctionCode::kReadRegisters);
    EXPECT_EQ(parsed.Address(), 0x0102u);
    EXPECT_EQ(parsed.byteCount, 4);
    EXPECT_EQ(parsed.Value(0), 5000);
    EXPECT_EQ(parsed.Value(1), 100);
    EXPECT_TRUE(ReplyAnswers(parsed, MessageRecord::ReadRequest(1, 0x0102, 2)));
}

TEST(ModbusWorkedExamples, WriteOneRegisterAndItsEcho) {
    const Frame request = {0x01, 0x06, 0x01, 0x02, 0x13, 0x88, 0x24, 0xA0};
    const MessageRecord write = MessageRecord::WriteRequest(1, 0x0102, 5000);
    EXPECT_EQ(Built(write), request);
    // The same literal serves as request and reply, so both builders are held to identical bytes.
    EXPECT_EQ(WithCheckWord(ModbusRtu::WriteEchoBody(1, 0x0102, 5000)), request) << "the echo is the request";

    // 0x0909 stands in as the address sent last; if it showed up in the record, the parser would
    // have ignored the echo's own field.
    const MessageRecord parsed = Parsed(request, 0x09, 0x09);
    EXPECT_EQ(parsed.function, FunctionCode::kWriteRegister);
    EXPECT_EQ(parsed.Address(), 0x0102u) << "an echo names its own register";
    EXPECT_EQ(parsed.Value(0), 5000);
    EXPECT_TRUE(ReplyAnswers(parsed, write));
}

TEST(ModbusWorkedExamples, ReadRefusedWithAnIllegalAddress) {
    const Frame request = {0x01, 0x03, 0x90, 0x00, 0x00, 0x01, 0xA9, 0x0A};
    const Frame reply = {0x01, 0x83, 0x02, 0xC0, 0xF1};
    const MessageRecord read = MessageRecord::ReadRequest(1, 0x9000, 1);
    EXPECT_EQ(Built(read), request);
    EXPECT_EQ(WithCheckWord(ModbusRtu::ExceptionBody(1, FunctionCode::kReadRegisters,
                                                     ExceptionCode::kIllegalAddress)),
              reply);
    EXPECT_EQ(ModbusRtu::ExpectedReplyLength(reply.data(), 2), reply.size());

    // The refusal says only that an address was illegal. Which one it was comes from the 0x90 and
    // 0x00 passed in, and without them ReplyAnswers could not match it to the read of 0x9000.
    const MessageRecord parsed = Parsed(reply, 0x90, 0x00);
    EXPECT_TRUE(parsed.IsException());
    EXPECT_EQ(parsed.function, FunctionCode::kReadException);
    EXPECT_EQ(parsed.data[0], ExceptionCode::kIllegalAddress);
    EXPECT_EQ(parsed.Address(), 0x9000u) << "the register asked last";
    EXPECT_TRUE(ReplyAnswers(parsed, read));
}

namespace {

// Every code of a family reads as itself: no two share a text, none falls to the unknown one.
void ExpectOwnTexts(const std::vector<int>& codes, const char* (*text)(int), const std::string& unknown) {
    std::set<std::string> seen;
    for (int code : codes) {
        const std::string said = text(code);
        EXPECT_NE(said, unknown) << code;
        // insert reports false when the text is already in the set, which reveals two codes
        // sharing it. The checks are not fatal, so one run lists each offending code.
        EXPECT_TRUE(seen.insert(said).second) << code << " repeats " << said;
    }
}

TEST(ModbusRtu, EveryResultCodeHasItsOwnText) {
    using namespace ModbusRtu;
    // The text for 0 is the sample of an unknown code. This works only as long as 0 is not a
    // result code itself, since such a code would be compared with its own text and fail.
    ExpectOwnTexts({kReplyReady, kUnknownFunction, kImpossibleStation, kCrcMismatch, kFrameTooLong,
                    kFrameTooShort, kBadByteCount, kNothingReceived, kAnswersAnotherRequest},
                   ReplyResultText, ReplyResultText(0));
    ExpectOwnTexts({kSent, kWriteTooWide}, TransmitResultText, TransmitResultText(0));
    // The impossible station is reported with the text the user knows.
    EXPECT_STREQ(ReplyResultText(kImpossibleStation), "ERR_MACADDR");
    EXPECT_STREQ(ReplyResultText(kFrameTooShort), "reply frame too short");
}

}  // namespace
