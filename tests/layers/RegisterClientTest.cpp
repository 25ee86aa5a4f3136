#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <thread>

#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "layers/RegisterClient.h"
#include "tests/support/ScriptedLink.h"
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

namespace {
// The client over a link that posts the scripted drives' records, one per request.
struct ScriptedClient {
    explicit ScriptedClient(ScriptedDrives setUp) : drives(std::move(setUp)), link(drives.Script()) {}
    ScriptedDrives drives;
    ScriptedLink link;
    RegisterClient client{link, link.Requests(), {100, 1, true}};

    // The register count of every request, in the order asked.
    std::vector<int> CountsAsked() const {
        std::vector<int> counts;
        for (const MessageRecord& request : link.Asked()) counts.push_back(request.count);
        return counts;
    }
};

struct ClassifyCase {
    const char* name;
    ScriptedDrives::Fault fault;
    Outcome outcome;
    LineAnomaly anomaly;
    AnswerMisfit misfit;
};

void PrintTo(const ClassifyCase& c, std::ostream* out) {
    *out << c.name;
}

class RegisterClientVerdict : public ::testing::TestWithParam<ClassifyCase> {};

// The link's verdict on a read or a write reaches the caller as what it is, never as a value.
TEST_P(RegisterClientVerdict, ReachesTheCallerWithItsReasonAndNoValue) {
    ScriptedDrives drives;
    drives.faults[{17, 0x0102}] = GetParam().fault;
    ScriptedClient scripted(std::move(drives));
    for (const RegisterClient::Result& r :
         {scripted.client.Read(17, 0x0102, 1), scripted.client.Write(17, 0x0102, 5)}) {
        EXPECT_EQ(r.outcome, GetParam().outcome);
        EXPECT_EQ(r.anomaly, GetParam().anomaly);
        EXPECT_EQ(r.misfit, GetParam().misfit);
        EXPECT_TRUE(r.values.empty());
    }
    // The next request is answered as ever: the verdict ended its own request only.
    const RegisterClient::Result next = scripted.client.Read(17, 0x0103, 1);
    EXPECT_EQ(next.outcome, Outcome::Answered);
    EXPECT_EQ(next.values, std::vector<uint16_t>{0x0103});
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, RegisterClientVerdict,
    ::testing::Values(
        ClassifyCase{"AnsweredTwice", ScriptedDrives::Unreliable(LineAnomaly::SecondAnswer), Outcome::Unreliable,
                     LineAnomaly::SecondAnswer, AnswerMisfit::None},
        ClassifyCase{"Noise", ScriptedDrives::Unreliable(LineAnomaly::SpoiledFrame), Outcome::Unreliable,
                     LineAnomaly::SpoiledFrame, AnswerMisfit::None},
        ClassifyCase{"AnotherStationAnswers", ScriptedDrives::WrongAnswer(AnswerMisfit::OtherStation),
                     Outcome::WrongAnswer, LineAnomaly::None, AnswerMisfit::OtherStation},
        ClassifyCase{"WrongRegisterCount", ScriptedDrives::WrongAnswer(AnswerMisfit::WrongCount),
                     Outcome::WrongAnswer, LineAnomaly::None, AnswerMisfit::WrongCount}),
    [](const auto& info) { return std::string(info.param.name); });

// Registers 0x10-0x12 in one block, 0x20-0x21 in another, of station 1.
const std::vector<RegisterClient::Block> kBlocks{{0x10, 3}, {0x20, 2}};
const std::vector<uint32_t> kRegisters{0x10, 0x11, 0x12, 0x20, 0x21};

struct FallbackCase {
    const char* name;
    ScriptedDrives drives;
    std::vector<Outcome> outcomes;  // per register of kRegisters; an answered one holds its address
    bool takesBlockReads;
    std::vector<int> countsAsked;
};

void PrintTo(const FallbackCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadBlocksFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(ReadBlocksFallback, ReadsFailedBlocksCodeByCodeAndMarksADriveThatIgnoresThem) {
    ScriptedClient scripted(GetParam().drives);
    std::vector<size_t> progress;
    const auto results = scripted.client.ReadBlocks(1, kBlocks, [&](size_t done) { progress.push_back(done); });
    ASSERT_EQ(results.size(), kRegisters.size());
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE("register " + std::to_string(kRegisters[i]));
        EXPECT_EQ(results[i].outcome, GetParam().outcomes[i]);
        if (results[i].outcome == Outcome::Answered) {
            EXPECT_EQ(results[i].values, std::vector<uint16_t>{static_cast<uint16_t>(kRegisters[i])});
        } else {
            EXPECT_TRUE(results[i].values.empty());
        }
    }
    EXPECT_EQ(scripted.client.TakesBlockReads(1), GetParam().takesBlockReads);
    EXPECT_EQ(scripted.client.StationsWithoutBlockReads(),
              GetParam().takesBlockReads ? std::vector<uint32_t>{} : std::vector<uint32_t>{1});
    EXPECT_EQ(scripted.CountsAsked(), GetParam().countsAsked);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), kRegisters.size());
}

ScriptedDrives With(std::vector<std::pair<uint32_t, ScriptedDrives::Fault>> faults,
                    std::vector<uint32_t> ignoringBlockReads = {}) {
    ScriptedDrives drives;
    drives.ignoringBlockReads = std::move(ignoringBlockReads);
    for (auto& [address, fault] : faults) drives.faults[{1, address}] = fault;
    return drives;
}

constexpr Outcome kAnswered = Outcome::Answered;

std::vector<Outcome> All(Outcome outcome) {
    return std::vector<Outcome>(kRegisters.size(), outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, ReadBlocksFallback,
    ::testing::Values(
        FallbackCase{"BlocksAnswered", With({}), All(kAnswered), true, {3, 2}},
        // The first block goes unanswered, its codes alone are answered: the second block goes code by
        // code at once.
        FallbackCase{"DriveIgnoresBlockReads", With({}, {1}), All(kAnswered), false, {3, 1, 1, 1, 1, 1}},
        FallbackCase{"DriveAnswersBlocksWithOneRegister",
                     With({{0x10, ScriptedDrives::WrongAnswer(AnswerMisfit::WrongCount, true)},
                           {0x20, ScriptedDrives::WrongAnswer(AnswerMisfit::WrongCount, true)}}),
                     All(kAnswered), false, {3, 1, 1, 1, 1, 1}},
        // Noise on a block says nothing of the drive: its codes are read alone, the next block whole.
        FallbackCase{"NoiseOnABlock", With({{0x11, ScriptedDrives::Unreliable(LineAnomaly::SpoiledFrame, true)}}),
                     All(kAnswered), true, {3, 1, 1, 1, 2}},
        FallbackCase{"OneCodeAnsweredTwice",
                     With({{0x11, ScriptedDrives::Unreliable(LineAnomaly::SecondAnswer)}}),
                     {kAnswered, Outcome::Unreliable, kAnswered, kAnswered, kAnswered}, true, {3, 1, 1, 1, 2}},
        FallbackCase{"AnotherStationAnswersEverything",
                     With({{0x10, ScriptedDrives::WrongAnswer(AnswerMisfit::OtherStation)},
                           {0x11, ScriptedDrives::WrongAnswer(AnswerMisfit::OtherStation)},
                           {0x12, ScriptedDrives::WrongAnswer(AnswerMisfit::OtherStation)},
                           {0x20, ScriptedDrives::WrongAnswer(AnswerMisfit::OtherStation)},
                           {0x21, ScriptedDrives::WrongAnswer(AnswerMisfit::OtherStation)}}),
                     All(Outcome::WrongAnswer), true, {3, 1, 1, 1, 2, 1, 1}},
        // A silent station is asked each block and the first code alone, not every code twice.
        FallbackCase{"SilentStation",
                     With({{0x10, ScriptedDrives::Silence()},
                           {0x11, ScriptedDrives::Silence()},
                           {0x12, ScriptedDrives::Silence()},
                           {0x20, ScriptedDrives::Silence()},
                           {0x21, ScriptedDrives::Silence()}}),
                     All(Outcome::NoAnswer), true, {3, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// Once a station is known not to serve block reads, later reads of the connection go code by code at
// once, while other stations keep their blocks.
TEST(ReadBlocksFallbackLater, AStationMarkedReadsCodeByCodeForTheRestOfTheConnection) {
    ScriptedClient scripted(With({}, {1}));
    scripted.client.ReadBlocks(1, kBlocks, [](size_t) {});
    const size_t before = scripted.link.Asked().size();
    const auto again = scripted.client.ReadBlocks(1, kBlocks, [](size_t) {});
    const auto other = scripted.client.ReadBlocks(2, kBlocks, [](size_t) {});
    for (const auto& r : again) EXPECT_EQ(r.outcome, Outcome::Answered);
    for (const auto& r : other) EXPECT_EQ(r.outcome, Outcome::Answered);
    const std::vector<int> counts = scripted.CountsAsked();
    EXPECT_EQ(std::vector<int>(counts.begin() + static_cast<std::ptrdiff_t>(before), counts.end()),
              (std::vector<int>{1, 1, 1, 1, 1, 3, 2}));
    EXPECT_TRUE(scripted.client.TakesBlockReads(2));
}
}  // namespace
