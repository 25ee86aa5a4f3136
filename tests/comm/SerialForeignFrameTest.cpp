#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <chrono>
#include <thread>

#include "platform/SerialDriver.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/SerialLinkFixture.h"

namespace {
constexpr int kPort = 8;
using Bytes = std::vector<uint8_t>;

// What answers a request before the drive does (5 ms later): another station, or a broken drive. Only
// an echo of the write with another value leaves the exchange clean; any other frame spoils it, and as
// it comes every time the request ends unreliable.
struct ForeignFrameCase {
    const char* name;
    MessageRecord request;
    Bytes foreign;  // frame body; the check word is added
    Bytes answer;   // the drive's answer body
    uint16_t value;
    bool taken;     // the answer after the frame is taken
};

const MessageRecord kRead = MessageRecord::ReadRequest(1, 0x0102, 1);
const MessageRecord kWrite = MessageRecord::WriteRequest(1, 0x0200, 1234);
const Bytes kReadAnswer{0x01, 0x03, 0x02, 0x00, 0x2A};
const Bytes kWriteEcho{0x01, 0x06, 0x02, 0x00, 0x04, 0xD2};

class ScriptedSerialLink : public SerialLinkFixture {
protected:
    ScriptedSerialLink() : SerialLinkFixture(kPort) { context.timing.communicationTimeout = 300; }
};

class SerialForeignFrame : public ScriptedSerialLink,
                           public ::testing::WithParamInterface<ForeignFrameCase> {};

TEST_P(SerialForeignFrame, SpoilsTheExchangeUnlessItIsAnEchoOfAnotherValue) {
    const ForeignFrameCase& c = GetParam();
    ScriptedPeer peer(kPort, [&](int, const Bytes&) {
        return std::vector<ScriptedPeer::Send>{{0, ScriptedPeer::Framed(c.foreign)},
                                               {5, ScriptedPeer::Framed(c.answer)}};
    });
    OpenLink();
    context.requestQueue->Put(c.request);
    const MessageRecord reply = NextReply();
    ASSERT_NE(reply.tag, 0xDEADu);
    if (!c.taken) {
        ASSERT_TRUE(reply.IsUnreliable());
        EXPECT_EQ(reply.station, 1u);
        EXPECT_EQ(reply.Address(), c.request.Address());
        // Asked once and again as often as the resends allow, one more time.
        EXPECT_EQ(peer.Requests(), context.timing.resendCount + 2);
        EXPECT_GT(context.integrity->Retries(), 0u);
        MessageRecord more;
        EXPECT_FALSE(layer.Inbox().Get(more));
        return;
    }
    ASSERT_FALSE(reply.IsFailure());
    EXPECT_EQ(reply.function, c.request.function);
    EXPECT_EQ(reply.station, 1u);
    EXPECT_EQ(reply.Address(), c.request.Address());
    EXPECT_EQ(reply.Value(0), c.value);
    EXPECT_EQ(peer.Requests(), 1);
    MessageRecord more;
    EXPECT_FALSE(layer.Inbox().Get(more));
}

INSTANTIATE_TEST_SUITE_P(
    Links, SerialForeignFrame,
    ::testing::Values(
        ForeignFrameCase{"AnotherStation", kRead, {0x02, 0x03, 0x02, 0x00, 0x07}, kReadAnswer, 42, false},
        ForeignFrameCase{"AnotherFunction", kRead, {0x01, 0x06, 0x01, 0x02, 0x00, 0x07}, kReadAnswer, 42, false},
        ForeignFrameCase{"ReadWithNoBytes", kRead, {0x01, 0x03, 0x00}, kReadAnswer, 42, false},
        ForeignFrameCase{"ReadOfTwoRegistersForOne", kRead, {0x01, 0x03, 0x04, 0x00, 0x07, 0x00, 0x08},
                         kReadAnswer, 42, false},
        ForeignFrameCase{
            "EchoOfAnotherValue", kWrite, {0x01, 0x06, 0x02, 0x00, 0x04, 0xD3}, kWriteEcho, 1234, true},
        ForeignFrameCase{
            "EchoOfAnotherRegister", kWrite, {0x01, 0x06, 0x02, 0x01, 0x04, 0xD2}, kWriteEcho, 1234, false}),
    [](const ::testing::TestParamInfo<ForeignFrameCase>& info) { return std::string(info.param.name); });

// The link waits for an answer on the line's descriptor until the timeout is due; a frame that breaks off
// must still end at the line's silence, not run into the answer that follows it. The broken frame spoils
// its exchange, which is asked again once.
TEST_F(ScriptedSerialLink, BrokenOffFrameEndsAtTheSilenceAndTheExchangeIsAskedAgain) {
    ScriptedPeer peer(kPort, [](int n, const Bytes&) {
        if (n > 1) return std::vector<ScriptedPeer::Send>{{0, ScriptedPeer::Framed(kReadAnswer)}};
        return std::vector<ScriptedPeer::Send>{{0, {0x01, 0x03, 0x02}},
                                               {120, ScriptedPeer::Framed(kReadAnswer)}};
    });
    OpenLink();
    context.requestQueue->Put(kRead);
    const MessageRecord reply = NextReply();
    ASSERT_NE(reply.tag, 0xDEADu);
    ASSERT_FALSE(reply.IsFailure());
    EXPECT_EQ(reply.Value(0), 42);
    EXPECT_EQ(peer.Requests(), 2);
    EXPECT_EQ(context.integrity->Line()[static_cast<int>(LineAnomaly::SpoiledFrame)], 1u);
}

TEST_F(ScriptedSerialLink, BytesThatArriveBetweenExchangesAreDroppedBeforeTheNextRequest) {
    const MessageRecord second = MessageRecord::ReadRequest(1, 0x0103, 1);
    ScriptedPeer peer(kPort, [](int n, const Bytes&) {
        if (n == 1) {
            return std::vector<ScriptedPeer::Send>{{0, ScriptedPeer::Framed(kReadAnswer)},
                                                   {10, {0x01, 0x03, 0x02}}};
        }
        return std::vector<ScriptedPeer::Send>{{0, ScriptedPeer::Framed({0x01, 0x03, 0x02, 0x00, 0x2B})}};
    });
    OpenLink();
    context.requestQueue->Put(kRead);
    ASSERT_EQ(NextReply().Value(0), 42);
    // The stray bytes are on the idle link's line before the next request goes out. The peer has written
    // them before the kernel hands them to the line, so wait until the line has them.
    ASSERT_TRUE(WaitFor([&] { return peer.FramesSent() == 2; }));
    ASSERT_TRUE(WaitFor([] {
        int waiting = 0;
        return ioctl(QSX_ReceiveDescriptor(kPort), FIONREAD, &waiting) == 0 && waiting >= 3;
    }));
    context.requestQueue->Put(second);
    const MessageRecord reply = NextReply();
    ASSERT_NE(reply.tag, 0xDEADu);
    ASSERT_FALSE(reply.IsFailure());
    EXPECT_EQ(reply.Address(), 0x0103u);
    EXPECT_EQ(reply.Value(0), 43);
    EXPECT_EQ(peer.Requests(), 2);
}

TEST_F(ScriptedSerialLink, WriteEchoedWithAnotherValueEndsWithoutAnswer) {
    ScriptedPeer peer(kPort, [](int, const Bytes&) {
        return std::vector<ScriptedPeer::Send>{
            {0, ScriptedPeer::Framed({0x01, 0x06, 0x02, 0x00, 0x00, 0x00})}};
    });
    OpenLink();
    context.requestQueue->Put(kWrite);
    const MessageRecord reply = NextReply();
    ASSERT_NE(reply.tag, 0xDEADu);
    EXPECT_TRUE(reply.IsFailure());
    // Sent, then resent once; the peer reads them in its own time.
    EXPECT_TRUE(WaitFor([&] { return peer.Requests() == 2; })) << peer.Requests();
}
}  // namespace
