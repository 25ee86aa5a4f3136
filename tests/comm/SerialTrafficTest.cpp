/*
 * Sends one request per case over a simulated serial line with chosen faults, then compares what
 * the traffic tap recorded with the list of frames the case expects. The tap listens before the
 * link opens, and frames are collected only once the reply record has ended the exchange.
 * Direction, verdict, order, times and sent bytes are then checked frame by frame, the sent bytes
 * against what the simulated line received.
 */
#include <gtest/gtest.h>

#include <vector>

#include "comm/SerialPortThread.h"
#include "tests/support/SerialLinkFixture.h"
#include "tests/support/SimulatedLine.h"

namespace {
constexpr int kPort = 8;

struct Expected {
    TrafficDirection direction;
    TrafficVerdict verdict;
};

struct TrafficCase {
    const char* name;
    SimFaults faults;
    MessageRecord request;
    // The complete record in order: a surplus frame fails the case just as a lacking one does.
    std::vector<Expected> frames;
    // Compared only on frames with the Exception verdict, so the other cases leave it at 0.
    uint8_t exceptionCode = 0;
};

// A delay above zero applies to answer number 1 alone: Faults(false, 0, false, 150) sets
// lateAnswerNumber 1 and lateAnswerDelayMs 150, while a delay of 0 leaves both at 0.
SimFaults Faults(bool silent, int badCrcEvery = 0, bool station248 = false, int lateFirstAnswerMs = 0) {
    SimFaults faults;
    faults.lateAnswerNumber = lateFirstAnswerMs > 0 ? 1 : 0;
    faults.lateAnswerDelayMs = lateFirstAnswerMs;
    faults.silent = silent;
    faults.badCrcEvery = badCrcEvery;
    faults.answerFromStation248 = station248;
    return faults;
}

constexpr Expected kSent{TrafficDirection::Sent, TrafficVerdict::Request};
constexpr Expected kResent{TrafficDirection::Sent, TrafficVerdict::Resend};
constexpr Expected kAnswer{TrafficDirection::Received, TrafficVerdict::Answer};
constexpr Expected kRefusal{TrafficDirection::Received, TrafficVerdict::Exception};
constexpr Expected kBadCrc{TrafficDirection::Received, TrafficVerdict::CrcError};
constexpr Expected kWrongStation{TrafficDirection::Received, TrafficVerdict::WrongStation};
constexpr Expected kStray{TrafficDirection::Received, TrafficVerdict::StrayDropped};
// Counts as received although nothing arrived; its length must be 0.
constexpr Expected kNoAnswer{TrafficDirection::Received, TrafficVerdict::NoAnswer};
constexpr Expected kSecond{TrafficDirection::Received, TrafficVerdict::SecondAnswer};
constexpr Expected kUnreliable{TrafficDirection::Received, TrafficVerdict::Unreliable};

class SerialTraffic : public SerialLinkFixture, public ::testing::WithParamInterface<TrafficCase> {
protected:
    SerialTraffic() : SerialLinkFixture(kPort) {}

    // Everything the tap holds once the exchange has ended.
    std::vector<TrafficFrame> FramesOfOneExchange(std::size_t expected) {
        std::vector<TrafficFrame> frames;
        EXPECT_NE(NextReply().tag, 0xDEADu) << "the exchange did not end";
        // The outcome of this wait is not checked here: if frames are lacking, the caller's size
        // comparison fails.
        WaitFor([&] {
            context.traffic->Take(frames);
            return frames.size() >= expected;
        });
        // One more take after the expected count is reached, so that surplus frames already
        // recorded show up in the size comparison.
        context.traffic->Take(frames);
        return frames;
    }
};

TEST_P(SerialTraffic, RecordsEveryFrameWithItsVerdict) {
    const TrafficCase& c = GetParam();
    SimulatedLine line(kPort, c.faults);
    // With one resend, the exchange times out at about 100 and 200 ms. The 150 ms of the
    // LateAnswer case must stay between the two, or its answer would come before the resend or
    // after the exchange was given up.
    context.timing.communicationTimeout = 100;
    context.timing.resendCount = 1;
    // Must come before the request is queued, or the first sent frame would be missing and the
    // sequence check, which starts at 1, would fail.
    context.traffic->Listen(true);
    OpenLink();
    context.requestQueue->Put(c.request);
    const std::vector<TrafficFrame> frames = FramesOfOneExchange(c.frames.size());

    // Stops the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(frames.size(), c.frames.size());
    const auto sentToDrive = line.Requests();
    std::size_t sends = 0;
    int64_t exchangeStartUs = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const TrafficFrame& frame = frames[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(frame.sequence, i + 1);
        EXPECT_EQ(frame.link, TrafficLink::Serial);
        EXPECT_EQ(frame.direction, c.frames[i].direction);
        EXPECT_EQ(frame.verdict, c.frames[i].verdict);
        // Holds for refusals too: the frame keeps the request's function 3, where the reply record
        // carries 0x83.
        EXPECT_EQ(frame.function, c.request.function);
        if (frame.verdict != TrafficVerdict::WrongStation) {
            EXPECT_EQ(frame.station, c.request.station);
        }
        // A Resend does not move the start, but each new Request does: BadCheckWords restarts it
        // three times, SilentDrive sets it once.
        if (frame.verdict == TrafficVerdict::Request) exchangeStartUs = frame.timeUs;
        if (i > 0) {
            EXPECT_GE(frame.timeUs, frames[i - 1].timeUs);
            // A request given up is no frame of an exchange.
            if (frame.verdict != TrafficVerdict::Unreliable) {
                EXPECT_EQ(frame.requestTimeUs, exchangeStartUs) << "measured from the exchange's first send";
            }
        }
        if (frame.direction == TrafficDirection::Sent) {
            ASSERT_LT(sends, sentToDrive.size());
            // Only the first length bytes of the frame's buffer belong to the frame.
            EXPECT_EQ(std::vector<uint8_t>(frame.bytes.begin(), frame.bytes.begin() + frame.length),
                      sentToDrive[sends].bytes)
                << "the bytes as they went out";
            ++sends;
        }
        if (frame.verdict == TrafficVerdict::NoAnswer) {
            EXPECT_EQ(frame.length, 0);
        }
        if (frame.verdict == TrafficVerdict::Exception) {
            EXPECT_EQ(frame.exceptionCode, c.exceptionCode);
        }
    }
    const TrafficFrame& last = frames.back();
    if (last.verdict == TrafficVerdict::NoAnswer) {
        // Times are in microseconds: two sends at 100 ms each make 200'000, counted from the first
        // send.
        EXPECT_GE(last.timeUs - last.requestTimeUs, 2 * 100'000) << "two timeouts passed";
    }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Exchanges, SerialTraffic,
    ::testing::Values(
        TrafficCase{"Read", Faults(false), MessageRecord::ReadRequest(1, 0x0102, 2), {kSent, kAnswer}},
        TrafficCase{"Write", Faults(false), MessageRecord::WriteRequest(2, 0x0200, 77), {kSent, kAnswer}},
        TrafficCase{"RefusedRead", Faults(false), MessageRecord::ReadRequest(1, 0x3000, 1), {kSent, kRefusal}, 2},
        TrafficCase{"SilentDrive", Faults(true), MessageRecord::ReadRequest(1, 0x0102, 1),
                    {kSent, kResent, kNoAnswer}},
        // A spoiled frame spoils its exchange: it is asked again, once and as often as the resends allow,
        // and then given up as unreliable.
        TrafficCase{"BadCheckWords", Faults(false, 1), MessageRecord::ReadRequest(1, 0x0102, 1),
                    {kSent, kBadCrc, kSent, kBadCrc, kSent, kBadCrc, kUnreliable}},
        TrafficCase{"ImpossibleStation", Faults(false, 0, true), MessageRecord::ReadRequest(1, 0x0102, 1),
                    {kSent, kWrongStation, kSent, kWrongStation, kSent, kWrongStation, kUnreliable}},
        // The first answer comes after the resend went out: it ends the exchange, and the resend's answer
        // that follows, a second answer, is dropped while the line falls quiet.
        TrafficCase{"LateAnswer", Faults(false, 0, false, 150), MessageRecord::ReadRequest(1, 0x0102, 1),
                    {kSent, kResent, kAnswer, kSecond}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
