// The pieces of the line monitor: frames split by the line's silence, who sent each frame, and the
// line printed for it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli/FrameSenders.h"
#include "cli/LineMonitor.h"
#include "cli/SilenceFrameSplitter.h"
#include "protocol/FrameMeaning.h"
#include "protocol/ModbusRtu.h"

namespace {
struct Arrival {
    int bytes;
    int64_t atUs;
};

struct SplitCase {
    const char* name;
    std::vector<Arrival> arrivals;         // bytes numbered on from 0 across arrivals
    int64_t quietUntilUs;                  // the line is quiet from the last arrival until then
    std::vector<std::vector<int>> frames;  // each frame: its first byte number and its length
    std::vector<int64_t> starts;
    int pending;  // bytes still in a frame in progress
};

class SplitBySilence : public ::testing::TestWithParam<SplitCase> {};
}  // namespace

// A silence of 1750 us ends a frame.
TEST_P(SplitBySilence, EndsAFrameOnlyAfterTheSilence) {
    const SplitCase& c = GetParam();
    SilenceFrameSplitter splitter(1750);
    std::vector<SilenceFrameSplitter::Frame> frames;
    uint8_t next = 0;
    for (const Arrival& a : c.arrivals) {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < a.bytes; ++i) bytes.push_back(next++);
        splitter.Feed(bytes.data(), bytes.size(), a.atUs, frames);
    }
    splitter.Quiet(c.quietUntilUs, frames);
    ASSERT_EQ(frames.size(), c.frames.size());
    for (size_t f = 0; f < frames.size(); ++f) {
        std::vector<uint8_t> expected;
        for (int i = 0; i < c.frames[f][1]; ++i) expected.push_back(static_cast<uint8_t>(c.frames[f][0] + i));
        EXPECT_EQ(frames[f].bytes, expected) << "frame " << f;
        EXPECT_EQ(frames[f].startUs, c.starts[f]) << "frame " << f;
    }
    frames.clear();
    splitter.Finish(frames);
    EXPECT_EQ(frames.size() == 1 ? static_cast<int>(frames[0].bytes.size()) : 0, c.pending);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, SplitBySilence,
    ::testing::Values(SplitCase{"NothingHeard", {}, 10000, {}, {}, 0},
                      SplitCase{"OneFrameThenSilence", {{8, 1000}}, 2750, {{0, 8}}, {1000}, 0},
                      SplitCase{"SilenceNotYetLongEnough", {{8, 1000}}, 2749, {}, {}, 8},
                      // Pieces closer together than the silence make one frame.
                      SplitCase{"PiecesOfOneFrame", {{3, 0}, {4, 1000}, {2, 2500}}, 5000, {{0, 9}}, {0}, 0},
                      // Request and answer with a long enough gap between them.
                      SplitCase{
                          "RequestAndAnswer", {{8, 0}, {7, 1750}}, 3500, {{0, 8}, {8, 7}}, {0, 1750}, 0},
                      SplitCase{"GapJustShort", {{8, 0}, {7, 1749}}, 3000, {}, {}, 15},
                      SplitCase{"ThreeFramesLastInProgress",
                                {{8, 0}, {7, 4000}, {5, 9000}, {3, 10000}},
                                11000,
                                {{0, 8}, {8, 7}},
                                {0, 4000},
                                8}),
    [](const auto& info) { return info.param.name; });

TEST(SilenceFrameSplitter, SilenceIsThreeAndAHalfCharactersAndAtLeast1750UsAbove19200Baud) {
    struct Case {
        int baud;
        char parity;
        int64_t silenceUs;
    };
    for (const Case c : {Case{9600, 'N', 3646}, Case{9600, 'E', 4011}, Case{19200, 'N', 1823},
                         Case{38400, 'N', 1750}, Case{115200, 'N', 1750}, Case{1200, 'N', 29167}}) {
        SerialLineSettings line;
        line.baudRate = c.baud;
        line.parity = c.parity;
        EXPECT_EQ(SilenceFrameSplitter::SilenceUs(line), c.silenceUs) << c.baud << c.parity;
    }
}

TEST(SilenceFrameSplitter, TellsHowLongUntilTheFrameInProgressEnds) {
    SilenceFrameSplitter splitter(1750);
    std::vector<SilenceFrameSplitter::Frame> frames;
    EXPECT_EQ(splitter.UsUntilFrameEnds(0), -1);
    const uint8_t byte = 1;
    splitter.Feed(&byte, 1, 1000, frames);
    EXPECT_EQ(splitter.UsUntilFrameEnds(1500), 1250);
    EXPECT_EQ(splitter.UsUntilFrameEnds(9000), 0);
}

namespace {
std::vector<uint8_t> Frame(std::vector<uint8_t> body) {
    ModbusRtu::AppendCrc(body);
    return body;
}

using Sender = FrameSenders::Sender;
struct SenderCase {
    const char* name;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<Sender> senders;
};

class WhoSentIt : public ::testing::TestWithParam<SenderCase> {};

const std::vector<uint8_t> kRead2 = Frame({2, 3, 0x01, 0x02, 0, 1});
const std::vector<uint8_t> kAnswer2 = Frame({2, 3, 2, 0x13, 0x88});
const std::vector<uint8_t> kWrite2 = Frame({2, 6, 0x20, 0, 0, 1});
const std::vector<uint8_t> kRefusal2 = Frame({2, 0x86, 3});
}  // namespace

TEST_P(WhoSentIt, TellsTheMastersRequestsFromTheDrivesAnswers) {
    const SenderCase& c = GetParam();
    FrameSenders senders;
    std::vector<Sender> seen;
    for (const auto& frame : c.frames) seen.push_back(senders.Next(frame.data(), frame.size()));
    EXPECT_EQ(seen, c.senders);
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, WhoSentIt,
    ::testing::Values(
        SenderCase{"ReadAndAnswer", {kRead2, kAnswer2}, {Sender::Master, Sender::Drive}},
        // The echo is byte for byte the write: only its place makes it the drive's.
        SenderCase{
            "WriteAndEcho", {kWrite2, kWrite2, kWrite2}, {Sender::Master, Sender::Drive, Sender::Master}},
        SenderCase{"WriteRefused", {kWrite2, kRefusal2}, {Sender::Master, Sender::Drive}},
        // No answer: the master asks again, and asks another station.
        SenderCase{
            "ResentRequest", {kRead2, kRead2, kAnswer2}, {Sender::Master, Sender::Master, Sender::Drive}},
        // An answer of another station's shape does not answer station 2's request: heard on its own.
        SenderCase{
            "AnswerOfAnotherStation", {kRead2, Frame({3, 3, 2, 0, 1})}, {Sender::Master, Sender::Drive}},
        // A request that reads register 0x0300 has a byte that could pass for a byte count; it is a
        // request all the same, as an answer to a read of one register carries 2 bytes.
        SenderCase{"RequestShapedLikeAnAnswer",
                   {kRead2, Frame({2, 3, 0x03, 0x00, 0, 1})},
                   {Sender::Master, Sender::Master}},
        SenderCase{
            "AnswerWithBadCheckWord", {kRead2, {2, 3, 2, 0x13, 0x88, 0, 0}}, {Sender::Master, Sender::Drive}},
        SenderCase{"Noise",
                   {{0xFF, 0x00}, Frame({2, 0x10, 0, 1, 0, 1, 2, 0, 5})},
                   {Sender::Unknown, Sender::Unknown}}),
    [](const auto& info) { return info.param.name; });

TEST(MonitorLine, ShowsTimeStationSenderMeaningBytesAndABadCheckWord) {
    struct Case {
        int64_t us;
        std::vector<uint8_t> frame;
        Sender sender;
        std::string line;
    };
    std::vector<uint8_t> spoiled = kAnswer2;
    spoiled.back() ^= 0x5A;
    const std::vector<Case> cases{
        {0, kRead2, Sender::Master,
         "     0.000 ms  station 2  master  read 0x0102 \u00D71  02 03 01 02 00 01 24 05"},
        {12345, kAnswer2, Sender::Drive,
         "    12.345 ms  station 2  drive   answer 5000  02 03 02 13 88 F1 12"},
        {1500000, spoiled, Sender::Drive,
         "  1500.000 ms  station 2  drive   answer 5000  02 03 02 13 88 F1 48  [CRC error]"},
        {7, kRefusal2, Sender::Drive,
         "     0.007 ms  station 2  drive   exception 3: illegal data value  02 86 03 F2 61"},
        {0,
         {0xFF, 0x00},
         Sender::Unknown,
         "     0.000 ms  station 255  ?       2 bytes, function 0x00  FF 00  [CRC error]"},
    };
    for (const Case& c : cases) EXPECT_EQ(MonitorLine(c.us, c.frame, c.sender), c.line);
}

TEST(MonitorOptions, TakesThePortAndLineAndRefusesTheRest) {
    MonitorOptions options;
    std::string error;
    ASSERT_TRUE(
        options.Parse({"--port", "/dev/ttyS1", "--baud", "19200", "--parity", "E", "--seconds", "5"}, error))
        << error;
    EXPECT_EQ(options.port, "/dev/ttyS1");
    EXPECT_EQ(options.line.baudRate, 19200);
    EXPECT_EQ(options.line.parity, 'E');
    EXPECT_EQ(options.seconds, 5);
    for (const std::vector<std::string>& bad : {std::vector<std::string>{},
                                                {"--port"},
                                                {"--port", "P", "--seconds", "0"},
                                                {"--port", "P", "--station", "2"},
                                                {"--port", "P", "--baud", "fast"}}) {
        MonitorOptions other;
        EXPECT_FALSE(other.Parse(bad, error)) << (bad.empty() ? "" : bad.back());
    }
}

// Found by the test macros through the type's own namespace.
bool operator==(const FrameSenders::Heard& a, const FrameSenders::Heard& b) {
    return a.sender == b.sender && a.resend == b.resend;
}

void PrintTo(const FrameSenders::Heard& heard, std::ostream* os) {
    *os << SenderWord(heard.sender) << (heard.resend ? " resend" : "");
}

namespace {
struct Timed {
    std::vector<uint8_t> frame;
    int64_t atUs;
};

struct TimedCase {
    const char* name;
    std::vector<Timed> frames;
    std::vector<FrameSenders::Heard> heard;
};

const FrameSenders::Heard kMaster{Sender::Master, false};
const FrameSenders::Heard kResend{Sender::Master, true};
const FrameSenders::Heard kDrive{Sender::Drive, false};

class ResendOrEcho : public ::testing::TestWithParam<TimedCase> {};
}  // namespace

// Bytes fed to the splitter at the times heard, each frame it ends handed to the classifier: an
// identical frame soon after a write is the drive's echo, one after the master's timeout its resend.
TEST_P(ResendOrEcho, TellsTheEchoFromTheResendByItsTime) {
    SilenceFrameSplitter splitter(1750);
    FrameSenders senders;  // resends no sooner than 50 ms after their request
    std::vector<SilenceFrameSplitter::Frame> frames;
    for (const Timed& t : GetParam().frames) splitter.Feed(t.frame.data(), t.frame.size(), t.atUs, frames);
    splitter.Finish(frames);
    std::vector<FrameSenders::Heard> heard;
    for (const auto& frame : frames) heard.push_back(senders.Next(frame.bytes.data(), frame.bytes.size(), frame.startUs));
    EXPECT_EQ(heard, GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(
    Timed, ResendOrEcho,
    ::testing::Values(
        TimedCase{"EchoWithinTheTurnaround", {{kWrite2, 0}, {kWrite2, 9000}}, {kMaster, kDrive}},
        // Unanswered, the write is sent again 200 ms later and echoed then.
        TimedCase{"ResendAfterTheTimeoutThenItsEcho",
                  {{kWrite2, 0}, {kWrite2, 200000}, {kWrite2, 209000}},
                  {kMaster, kResend, kDrive}},
        TimedCase{"TwoResendsUnanswered",
                  {{kWrite2, 0}, {kWrite2, 200000}, {kWrite2, 400000}},
                  {kMaster, kResend, kResend}},
        // An echo and, after it, the same write asked anew: a request, not a resend.
        TimedCase{"EchoThenTheSameWriteAgain",
                  {{kWrite2, 0}, {kWrite2, 9000}, {kWrite2, 300000}, {kWrite2, 309000}},
                  {kMaster, kDrive, kMaster, kDrive}},
        // Drives that take 40 ms to answer: an echo at 45 ms is still an echo, as the limit follows
        // twice the answer time usual on the line.
        TimedCase{"SlowDrivesEchoLate",
                  {{kRead2, 0}, {kAnswer2, 40000}, {kRead2, 100000}, {kAnswer2, 140000}, {kWrite2, 200000},
                   {kWrite2, 260000}},
                  {kMaster, kDrive, kMaster, kDrive, kMaster, kDrive}},
        TimedCase{"ReadAskedAgainWithoutAnswer",
                  {{kRead2, 0}, {kRead2, 100000}, {kAnswer2, 105000}},
                  {kMaster, kResend, kDrive}}),
    [](const auto& info) { return info.param.name; });

TEST(MonitorLine, SaysAResendAfterItsMeaning) {
    EXPECT_EQ(MonitorLine(212001, kWrite2, FrameSenders::Heard{Sender::Master, true}),
              "   212.001 ms  station 2  master  write 0x2000 = 1 (resend)  " +
                  FrameMeaning::Hex(kWrite2.data(), kWrite2.size()));
}
