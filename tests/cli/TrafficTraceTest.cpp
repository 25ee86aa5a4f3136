/*
 * Checks the line of text that TraceLine makes of one recorded frame, for serial and for CAN
 * traffic. Frame builds the record, a table pairs it with the line expected, and the comparison
 * covers the whole string, column widths included. The trace starts at 1'000'000 us in these
 * cases: the first column is the time since then, the second the time since the request, both in
 * milliseconds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cli/TrafficTrace.h"
#include "protocol/CanDriveFrame.h"

namespace {

// A serial frame begins with its station, so the station is taken from the first byte. With no
// bytes, as for a missing answer, it is 1 and the copy is skipped.
TrafficFrame Frame(TrafficDirection direction, TrafficVerdict verdict, int64_t timeUs, int64_t requestTimeUs,
                   std::vector<uint8_t> bytes, TrafficLink link = TrafficLink::Serial) {
    TrafficFrame frame;
    frame.direction = direction;
    frame.verdict = verdict;
    frame.timeUs = timeUs;
    frame.requestTimeUs = requestTimeUs;
    frame.link = link;
    frame.station = bytes.empty() ? 1 : bytes[0];
    frame.length = static_cast<uint16_t>(bytes.size());
    if (!bytes.empty()) std::memcpy(frame.bytes.data(), bytes.data(), bytes.size());
    return frame;
}

struct LineCase {
    const char* name;
    TrafficFrame frame;
    const char* line;
};

class TraceLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(TraceLines, PrintsTimesDirectionStationMeaningBytesAndVerdict) {
    EXPECT_EQ(TraceLine(GetParam().frame, 1'000'000), GetParam().line);
}

constexpr auto kSent = TrafficDirection::Sent;
constexpr auto kReceived = TrafficDirection::Received;

// In CrcError, 2'000'001 less the start of 1'000'000 gives 1000.001 ms, and less the request time
// of 1'990'000 gives 10.001 ms. A request time of 0 means unknown and prints 0.000 instead of a
// difference. Frames with a bad check word are still put into words, with the verdict added at the
// end.
INSTANTIATE_TEST_SUITE_P(
    Frames, TraceLines,
    ::testing::Values(
        LineCase{"Request", Frame(kSent, TrafficVerdict::Request, 1'000'000, 1'000'000, {1, 3, 1, 2, 0, 1, 0x24, 0x36}),
                 "     0.000    0.000 -> 1 read 0x0102 \u00D71  01 03 01 02 00 01 24 36"},
        LineCase{"Answer", Frame(kReceived, TrafficVerdict::Answer, 1'004'211, 1'000'000, {1, 3, 2, 0x13, 0x88, 0xB5, 0x12}),
                 "     4.211    4.211 <- 1 answer 5000  01 03 02 13 88 B5 12"},
        LineCase{"Resend", Frame(kSent, TrafficVerdict::Resend, 1'100'500, 1'000'000, {1, 3, 1, 2, 0, 1, 0x24, 0x36}),
                 "   100.500  100.500 -> 1 read 0x0102 \u00D71  01 03 01 02 00 01 24 36  [resend]"},
        LineCase{"CrcError", Frame(kReceived, TrafficVerdict::CrcError, 2'000'001, 1'990'000, {1, 3, 2, 0x13, 0x88, 0, 0}),
                 "  1000.001   10.001 <- 1 answer 5000  01 03 02 13 88 00 00  [CRC error]"},
        LineCase{"Refusal", Frame(kReceived, TrafficVerdict::Exception, 1'003'000, 1'000'000, {1, 0x83, 2, 0xC0, 0xF1}),
                 "     3.000    3.000 <- 1 exception 2: illegal data address  01 83 02 C0 F1  [exception]"},
        LineCase{"NoAnswer", Frame(kReceived, TrafficVerdict::NoAnswer, 1'200'000, 1'000'000, {}),
                 "   200.000  200.000 <- 1 no answer  [no answer]"},
        LineCase{"UnknownRequestTime", Frame(kReceived, TrafficVerdict::StrayDropped, 1'000'050, 0, {2, 6, 0, 1, 0, 5, 0, 0}),
                 "     0.050    0.000 <- 2 echo 0x0001 = 5  02 06 00 01 00 05 00 00  [stray, dropped]"}),
    [](const auto& info) { return info.param.name; });

TEST(TraceLine, CanFramesAreReadByTheirCommand) {
    TrafficFrame request = Frame(kSent, TrafficVerdict::Request, 1'000'000, 1'000'000, {0, 5, 0x20, 0},
                                 TrafficLink::Can);
    // The data of a CAN frame does not hold the station or the command, so both are set by hand,
    // replacing the station that Frame took from byte 0. The value comes first and the address
    // second: 00 05 20 00 is 5 at 0x2000.
    request.station = 3;
    request.function = CanDriveFrame::kCommandWrite;
    EXPECT_EQ(TraceLine(request, 1'000'000), "     0.000    0.000 -> 3 write 0x2000 = 5  00 05 20 00");
    TrafficFrame refusal = Frame(kReceived, TrafficVerdict::Exception, 1'002'000, 1'000'000, {0, 0, 0x20, 0},
                                 TrafficLink::Can);
    refusal.station = 3;
    refusal.function = CanDriveFrame::kCommandError;
    EXPECT_EQ(TraceLine(refusal, 1'000'000), "     2.000    2.000 <- 3 refused  00 00 20 00  [exception]");
}

}  // namespace
