/*
 * Runs complete exchanges over the virtual CAN bus and checks what the traffic recorder keeps of
 * them. A request put in the request queue passes through the exchange to the CAN card, a server
 * answers for the simulated drive, and each step is recorded with direction, station and verdict.
 * The server and the recorder have to be ready before the request is queued, or the first frames
 * would be missed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "comm/LinkStack.h"
#include "comm/RZM_CanlinkCard.h"
#include "platform/CanDriver.h"
#include "protocol/CanDriveFrame.h"
#include "protocol/FrameMeaning.h"
#include "sim/CanBusServer.h"
#include "sim/PlainRegisterMap.h"
#include "tests/support/TestObservers.h"

namespace {

// The verdicts and meanings run in parallel, one entry for each record expected, in order of time.
struct CanTrafficCase {
    const char* name;
    int serverRateK;  // a server at another rate hears nothing
    MessageRecord request;
    std::vector<TrafficVerdict> verdicts;
    std::vector<const char*> meanings;
};

class CanTraffic : public ::testing::TestWithParam<CanTrafficCase> {
protected:
    void SetUp() override {
        CanBackendChoice choice;
        std::string error;
        ASSERT_TRUE(CanBackendChoice::Parse("virtual", choice, error)) << error;
        SetCanBackendChoice(choice);
        context.StartExchange();
        context.linkType = CommParts::kCanLink;
        // A short timeout keeps the unanswered case quick, and the single resend fixes how many
        // records it leaves.
        context.timing.communicationTimeout = 60;
        context.timing.resendCount = 1;
    }
    void TearDown() override { context.StopLinks(); }

    LinkStack context;
    // Stations 1 and 2 are the ones the cases address.
    SimulatedDrive drive{{1, 2}, std::make_unique<PlainRegisterMap>(0, 30000)};
};

TEST_P(CanTraffic, RecordsTheDataBytesWithStationCommandAndVerdict) {
    const CanTrafficCase& c = GetParam();
    // The case gives kbit/s and the server takes bit/s, so 250 becomes 250000.
    CanBusServer server(drive, c.serverRateK * 1000);
    server.Start();
    context.traffic->Listen(true);
    context.canCard->SetBaudRateK(250);
    ASSERT_TRUE(context.canCard->Open()) << CanDriverMessage();
    context.requestQueue->Put(c.request);

    std::vector<TrafficFrame> frames;
    ASSERT_TRUE(WaitFor([&] {
        context.traffic->Take(frames);
        // Accepts more frames than expected, so a surplus one fails the exact count below.
        return frames.size() >= c.verdicts.size();
    }));
    ASSERT_EQ(frames.size(), c.verdicts.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const TrafficFrame& frame = frames[i];
        EXPECT_EQ(frame.link, TrafficLink::Can);
        EXPECT_EQ(frame.verdict, c.verdicts[i]);
        EXPECT_EQ(frame.station, c.request.station);
        const bool sent = frame.direction == TrafficDirection::Sent;
        // The direction picks the decoder because a write and its echo hold the same data: one
        // reads "write 0x0200 = 1234", the other "echo 0x0200 = 1234".
        const std::string meaning = sent ? FrameMeaning::OfCanRequest(frame.function, frame.bytes.data(), frame.length)
                                         : FrameMeaning::OfCanAnswer(frame.function, frame.bytes.data(), frame.length);
        // A NoAnswer record stands for a frame that never came, so it has no bytes to compare.
        if (frame.verdict != TrafficVerdict::NoAnswer) {
            EXPECT_EQ(frame.length, CanDriveFrame::kDataLength);
            EXPECT_EQ(meaning, c.meanings[i]);
        }
        if (i > 0) {
            // Later records, a resend included, refer to the time of the first send.
            EXPECT_EQ(frame.requestTimeUs, frames[0].timeUs);
        }
    }
}

// In NobodyHears the server runs at 500 while the card runs at 250, so the request is sent,
// repeated once and then given up. The read of 0x0102 answers 258, which is the register's own
// address in decimal.
INSTANTIATE_TEST_SUITE_P(
    Exchanges, CanTraffic,
    ::testing::Values(
        CanTrafficCase{"Read", 250, MessageRecord::ReadRequest(2, 0x0102, 1),
                       {TrafficVerdict::Request, TrafficVerdict::Answer},
                       {"read 0x0102", "answer 258"}},
        CanTrafficCase{"Write", 250, MessageRecord::WriteRequest(1, 0x0200, 1234),
                       {TrafficVerdict::Request, TrafficVerdict::Answer},
                       {"write 0x0200 = 1234", "echo 0x0200 = 1234"}},
        CanTrafficCase{"RefusedWrite", 250, MessageRecord::WriteRequest(1, 0x0200, 40000),
                       {TrafficVerdict::Request, TrafficVerdict::Exception},
                       {"write 0x0200 = 40000", "refused"}},
        CanTrafficCase{"NobodyHears", 500, MessageRecord::ReadRequest(1, 0x0102, 1),
                       {TrafficVerdict::Request, TrafficVerdict::Resend, TrafficVerdict::NoAnswer},
                       {"read 0x0102", "read 0x0102", ""}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
