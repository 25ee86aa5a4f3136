#include <gtest/gtest.h>

#include "comm/CommContext.h"
#include "comm/RZM_485NetCard.h"
#include "layers/RegisterClient.h"
#include "tests/support/SimulatedLine.h"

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
    CommContext context;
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
}  // namespace
