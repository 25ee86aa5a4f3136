#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "layers/RegisterClient.h"
#include "tests/support/SimulatedLine.h"
#include "tests/support/TestObservers.h"

namespace {
constexpr int kPort = 7;
using Outcome = RegisterClient::Outcome;

// The request client on the serial link to a simulated drive (stations 1 and 2, values 0 to 30000).
class RegisterClientTest : public ::testing::Test {
protected:
    explicit RegisterClientTest(SimFaults faults = {}) : line(kPort, faults) {
        context.StartExchange();
        context.serialCard->SetPort(kPort);
        context.serialCard->SetBaudRate(115200);
        opened = context.serialCard->Open();
    }
    RegisterClient MakeClient(bool answersEveryRequest = true) {
        return RegisterClient(*context.exchangeThread, *context.requestQueue, {100, 1, answersEveryRequest});
    }

    SimulatedLine line;
    LinkStack context;
    bool opened = false;
};

TEST_F(RegisterClientTest, WritesReadsAndReportsTheDrivesExceptions) {
    ASSERT_TRUE(opened);
    RegisterClient client = MakeClient();

    RegisterClient::Result r = client.Write(1, 0x0102, 150);
    EXPECT_EQ(r.outcome, Outcome::Answered);
    EXPECT_EQ(r.values, std::vector<uint16_t>{150});

    r = client.Read(1, 0x0101, 3);
    EXPECT_EQ(r.outcome, Outcome::Answered);
    EXPECT_EQ(r.values, (std::vector<uint16_t>{0x0101, 150, 0x0103}));

    r = client.Read(1, 0x3000, 1);
    EXPECT_EQ(r.outcome, Outcome::Exception);
    EXPECT_EQ(r.exceptionCode, ExceptionCode::kIllegalAddress);

    r = client.Write(2, 0x0102, 30001);
    EXPECT_EQ(r.outcome, Outcome::Exception);
    EXPECT_EQ(r.exceptionCode, ExceptionCode::kIllegalValue);
}

TEST_F(RegisterClientTest, ReadEachKeepsRequestOrderWhetherQueuedTogetherOrOneByOne) {
    ASSERT_TRUE(opened);
    const std::vector<uint32_t> addresses{0x0010, 0x3000, 0x0012};
    for (bool queuedTogether : {true, false}) {
        RegisterClient client = MakeClient(queuedTogether);
        std::vector<size_t> progress;
        const auto results = client.ReadEach(1, addresses, [&](size_t done) { progress.push_back(done); });
        ASSERT_EQ(results.size(), 3u);
        EXPECT_EQ(results[0].values, std::vector<uint16_t>{0x0010});
        EXPECT_EQ(results[1].outcome, Outcome::Exception);
        EXPECT_EQ(results[2].values, std::vector<uint16_t>{0x0012});
        EXPECT_EQ(progress, (std::vector<size_t>{1, 2, 3}));
    }
}

class SilentDriveTest : public RegisterClientTest {
protected:
    SilentDriveTest() : RegisterClientTest(SimFaults{.silent = true}) {}
};

TEST_F(SilentDriveTest, UnansweredRequestsEndAsNoAnswer) {
    ASSERT_TRUE(opened);
    RegisterClient client = MakeClient();
    EXPECT_EQ(client.Read(1, 0x0102, 1).outcome, Outcome::NoAnswer);
    const auto results = client.ReadEach(1, {0x0100, 0x0101}, [](size_t) {});
    ASSERT_EQ(results.size(), 2u);
    for (const auto& r : results) EXPECT_EQ(r.outcome, Outcome::NoAnswer);
}
// The adapter unplugged in the middle of a read-all: the far end of the line disappears. The read ends by
// itself with the codes after the loss reported as a lost link (not as a drive that stopped answering),
// and the link opens again on a new line.
TEST(SerialUnplug, LineLostDuringAReadAllEndsTheReadAndTheLinkOpensAgain) {
    LinkStack context;
    context.StartExchange();
    auto line = std::make_unique<SimulatedLine>(kPort);
    context.serialCard->SetPort(kPort);
    context.serialCard->SetBaudRate(115200);
    ASSERT_TRUE(context.serialCard->Open());

    std::vector<uint32_t> addresses;
    for (uint32_t a = 0x0100; a < 0x0100 + 30; ++a) addresses.push_back(a);
    std::vector<RegisterClient::Result> results;
    std::atomic<bool> finished{false};
    std::thread readAll([&] {
        RegisterClient client(*context.exchangeThread, *context.requestQueue, {100, 1, true});
        results = client.ReadEach(1, addresses, [](size_t) {});
        finished = true;
    });
    ASSERT_TRUE(WaitFor([&] { return line->Requests().size() >= 5; }, 10000));
    line.reset();  // unplugged
    const bool ended = WaitFor([&] { return finished.load(); }, 60000);
    readAll.join();
    ASSERT_TRUE(ended);
    ASSERT_EQ(results.size(), addresses.size());
    EXPECT_EQ(results.front().outcome, Outcome::Answered);
    EXPECT_EQ(results.back().outcome, Outcome::LinkLost);

    context.serialCard->Close();
    SimulatedLine replugged(kPort);
    ASSERT_TRUE(context.serialCard->Open());
    RegisterClient client(*context.exchangeThread, *context.requestQueue, {100, 1, true});
    const RegisterClient::Result r = client.Read(1, 0x0101, 1);
    EXPECT_EQ(r.outcome, Outcome::Answered);
    EXPECT_EQ(r.values, std::vector<uint16_t>{0x0101});
}
}  // namespace

namespace {
void DeliverTo(ReplyCollector& collector, uint16_t value) {
    MessageRecord reply = MessageRecord::ReadRequest(1, 0x0100, 1);
    reply.byteCount = 2;
    reply.data[0] = 0;
    reply.data[1] = static_cast<uint8_t>(value);
    ThreadMessage message{&reply, sizeof reply, ThreadMessage::kDeliver};
    collector.OnMessage(0, &message);
}
}  // namespace

TEST(ReplyCollector, WakesTheCallerOnlyWhenAsManyRepliesAsItWaitsForHaveArrived) {
    ReplyCollector collector;
    collector.Clear();
    DeliverTo(collector, 1);
    DeliverTo(collector, 2);
    // The two arrivals left an early wake-up behind (the caller had asked for one reply); once that is
    // taken, a wait for three with two arrived runs out.
    collector.WaitForArrivals(3, std::chrono::milliseconds(1));
    EXPECT_EQ(collector.WaitForArrivals(3, std::chrono::milliseconds(20)), WakeEvent::kTimedOut);

    // The third arrives from another thread while the caller sleeps: that wakes it, long before its limit.
    std::atomic<bool> sleeping{false};
    std::thread exchange([&] {
        while (!sleeping.load()) std::this_thread::yield();
        DeliverTo(collector, 3);
    });
    sleeping = true;
    const unsigned woken = collector.WaitForArrivals(3, std::chrono::hours(1));
    exchange.join();
    EXPECT_NE(woken & WakeEvent::kRecord, 0u);
    MessageRecord reply{};
    for (uint16_t value = 1; value <= 3; ++value) {
        ASSERT_TRUE(collector.Inbox().Get(reply));
        EXPECT_EQ(reply.data[1], value);
    }
    // Emptied and counted from none again: one new reply ends a wait for one.
    collector.Clear();
    DeliverTo(collector, 4);
    EXPECT_NE(collector.WaitForArrivals(1, std::chrono::hours(1)) & WakeEvent::kRecord, 0u);
}
