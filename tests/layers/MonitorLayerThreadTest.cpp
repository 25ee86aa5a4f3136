/*
 * Drives the monitor layer through polling and sampling runs, one cycle at a time. What the layer
 * puts in the request queue (polls) or the command queue (sampling) is drained by the test, and
 * replies go back through Deliver into the layer's inbox, where a later cycle picks them up.
 * Results are read from the recording sink, the mode word and the step in the sampling context.
 * The polling tests work on groups of rows, while the sampling tests pair the layer with a
 * scripted drive and a clock that moves only when the test moves it. Both need an open link before
 * a cycle does any work.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "layers/MonitorCommands.h"
#include "layers/MonitorGroups.h"
#include "layers/MonitorLayerThread.h"
#include "layers/SamplingContext.h"
#include "protocol/DriveCodes.h"
#include "tests/support/RecordingMonitorSink.h"
#include "tests/support/SimulatedLine.h"

namespace {

using Clock = MonitorLayerThread::Clock;
using std::chrono::milliseconds;

// Shared by the simulated line and the serial card; the two must name the same port for the card
// to open that line.
constexpr int kPort = 6;
// The step a run stands in while it waits for the drive to have the requested block ready.
constexpr int32_t kWaitingForReady = 22;

// Taking the records out matters as much as returning them: the layer starts no new pass while
// polls still wait in the request queue, and a later HasData then speaks only of newer records.
std::vector<MessageRecord> Drain(RecordQueue& queue) {
    std::vector<MessageRecord> records;
    MessageRecord r;
    while (queue.Get(r)) records.push_back(r);
    return records;
}

// Built from the read request itself, so station, address and function match what a poll asked;
// only the two data bytes are added.
MessageRecord ReadReply(uint32_t station, uint32_t address, uint16_t value) {
    MessageRecord reply = MessageRecord::ReadRequest(station, address, 1);
    reply.byteCount = 2;
    reply.SetValue(0, value);
    return reply;
}

// The layer with its collaborators, driven cycle by cycle on the test's thread. No exchange thread runs:
// the test reads what the layer queues and delivers the replies itself.
class MonitorLayerTest : public ::testing::Test {
protected:
    // StartExchange is not called in these tests, so the queues the layer works with are created
    // here.
    MonitorLayerTest() {
        comm.replyQueue = std::make_unique<RecordQueue>(CommParts::kReplyQueueCapacity);
        comm.requestQueue = std::make_unique<RecordQueue>(CommParts::kRequestQueueCapacity);
        comm.commandQueue = std::make_unique<RecordQueue>(CommParts::kCommandQueueCapacity);
    }
    ~MonitorLayerTest() override { comm.StopLinks(); }

    // The message points at the by-value parameter, which is gone when Deliver returns, so the
    // layer has to take its copy inside OnMessage. Tests rely on this when they deliver now and
    // run the cycle later.
    void Deliver(MessageRecord reply) {
        ThreadMessage message{&reply, sizeof reply, ThreadMessage::kDeliver};
        layer.OnMessage(0, &message);
    }
    // An open link whose inbox nothing fills, so the layer sees it idle.
    void OpenIdleLink() {
        comm.serialCard->SetPort(kPort);
        ASSERT_TRUE(comm.serialCard->Open());
    }

    LinkStack comm;
    MonitorGroups groups{comm.monitorLock};
    SamplingContext sampling;
    RecordingMonitorSink sink;
    std::atomic<bool> pageShown{true};
    // Declared last because it is built from the members above; it is therefore also destroyed
    // first, while the groups, context and sink it was given still exist.
    MonitorLayerThread layer{{comm.Parts(), groups, sampling, sink, pageShown}};
};

// ---- Polling ----

class MonitorPolling : public MonitorLayerTest {
protected:
    void SetUp() override {
        OpenIdleLink();
        // Two state rows test different bits of the same word 0x3000, and the value 0x3002 is not
        // ticked. A pass over this group is therefore three requests: 0x3000, 0x3001 and 0x3003.
        groupId = groups.Add(1, {{0x3000, 0x0001, 1}, {0x3000, 0x0004, 1}},
                             {{0x3001, true}, {0x3002, false}, {0x3003, true}});
    }
    // Constructed before SetUp runs, so the line is in place when the card opens the port.
    SimulatedLine line{kPort};
    int groupId = 0;
};

TEST_F(MonitorPolling, APassAsksForTheStateWordAndEveryTickedValueOnce) {
    layer.RunCycle();
    // No new pass while the previous one still waits in the request queue.
    layer.RunCycle();
    const auto polls = Drain(*comm.requestQueue);
    // Three after two cycles, not six: the second cycle found the first pass still queued.
    ASSERT_EQ(polls.size(), 3u);
    const uint32_t expected[] = {0x3000, 0x3001, 0x3003};
    for (std::size_t i = 0; i < polls.size(); ++i) {
        EXPECT_EQ(polls[i].Address(), expected[i]);
        EXPECT_EQ(polls[i].station, 1u);
        EXPECT_EQ(polls[i].function, FunctionCode::kReadRegisters);
        EXPECT_EQ(polls[i].count, 1);
    }
    // The queue was drained just before, so this cycle is free to queue the next full pass.
    layer.RunCycle();
    EXPECT_EQ(Drain(*comm.requestQueue).size(), 3u);
}

struct QuietCase {
    const char* name;
    bool pageShown;
    int32_t mode;
};

// Inherits the open link and the ticked group, so the page flag or the mode word is the only thing
// that can hold polling back.
class MonitorPollingQuiet : public MonitorPolling, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(MonitorPollingQuiet, NothingIsPolledAndRepliesStayInTheInbox) {
    pageShown = GetParam().pageShown;
    comm.modeWord.Set(GetParam().mode);
    // 0x3001 is a ticked value of the group, so the sink would show 42 if a cycle took this reply.
    Deliver(ReadReply(1, 0x3001, 42));
    for (int i = 0; i < 3; ++i) layer.RunCycle();
    EXPECT_FALSE(comm.requestQueue->HasData());
    EXPECT_TRUE(layer.Inbox().HasData());
    EXPECT_TRUE(sink.Values().empty());
}

INSTANTIATE_TEST_SUITE_P(OffPageOrOtherMode, MonitorPollingQuiet,
                         ::testing::Values(QuietCase{"PageHidden", false, CommParts::kModeNormal},
                                           QuietCase{"AfterSampling", true, CommParts::kModeAfterSampling},
                                           QuietCase{"Copy", true, CommParts::kModeCopy}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonitorLayerTest, NothingIsPolledWithoutAnOpenLink) {
    // The page is shown and there are rows to ask for; only the open link is missing.
    groups.Add(1, {{0x3000, 1, 1}}, {{0x3001, true}});
    layer.RunCycle();
    EXPECT_FALSE(comm.requestQueue->HasData());
}

TEST_F(MonitorPolling, AnUntickedValueIsNoLongerPolledAndALateReplyLeavesIt) {
    layer.RunCycle();
    Drain(*comm.requestQueue);
    // Value rows are numbered apart from state rows, so row 2 is the third value, 0x3003, although
    // the group has two state rows as well.
    ASSERT_TRUE(groups.SetPolled(groupId, 2, false));
    layer.RunCycle();
    const auto polls = Drain(*comm.requestQueue);
    ASSERT_EQ(polls.size(), 2u);
    EXPECT_EQ(polls[1].Address(), 0x3001u);
    // The reply to a poll sent before the row was unticked may still arrive. It must not reach the
    // sink, so only the 8 for row 0 is recorded below.
    layer.ApplyReply(ReadReply(1, 0x3003, 7));
    layer.ApplyReply(ReadReply(1, 0x3001, 8));
    const auto values = sink.Values();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].row, 0);
    EXPECT_EQ(values[0].value, 8);
}

TEST_F(MonitorPolling, AReplyIsAppliedOnePerCycle) {
    Deliver(ReadReply(1, 0x3001, 0xFFFF));
    Deliver(ReadReply(1, 0x3003, 5));
    layer.RunCycle();
    ASSERT_EQ(sink.Values().size(), 1u);
    // A full 16-bit value has to arrive as 65535 and not turn into -1 on the way.
    EXPECT_EQ(sink.Values()[0].value, 0xFFFF);
    layer.RunCycle();
    EXPECT_EQ(sink.Values().size(), 2u);
}

TEST_F(MonitorPolling, PassesTakeTheGroupsInTurnEachAskingItsOwnStation) {
    // Station 2 is asked for the same addresses as station 1, so only the station field tells the
    // two passes apart.
    const int second = groups.Add(2, {{0x3000, 0x0004, 1}}, {{0x3001, true}});
    const int third = groups.Add(3, {}, {{0x3002, true}, {0x3003, false}});
    struct Pass {
        uint32_t station;
        std::vector<uint32_t> addresses;
    };
    // The fourth pass repeats the first one, which shows that the turn wraps round after the last
    // group.
    const Pass expected[] = {{1, {0x3000, 0x3001, 0x3003}}, {2, {0x3000, 0x3001}}, {3, {0x3002}},
                             {1, {0x3000, 0x3001, 0x3003}}};
    for (const Pass& pass : expected) {
        // QueuePolls returns the number of requests it queued, one for each distinct state word
        // and one for each ticked value.
        EXPECT_EQ(layer.QueuePolls(), static_cast<int>(pass.addresses.size()));
        const auto polls = Drain(*comm.requestQueue);
        ASSERT_EQ(polls.size(), pass.addresses.size());
        for (std::size_t i = 0; i < polls.size(); ++i) {
            EXPECT_EQ(polls[i].station, pass.station);
            EXPECT_EQ(polls[i].Address(), pass.addresses[i]);
        }
    }
    // A removed group drops out of the turn.
    ASSERT_TRUE(groups.Remove(second));
    // The last pass above was for station 1, so the removed group would have been next; the turn
    // moves on to station 3 instead of losing a pass.
    layer.QueuePolls();
    EXPECT_EQ(Drain(*comm.requestQueue).front().station, 3u);

    // Each reply reaches the groups of the station that answered.
    layer.ApplyReply(ReadReply(3, 0x3002, 77));
    layer.ApplyReply(ReadReply(1, 0x3001, 12));
    const auto values = sink.Values();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].groupId, third);
    EXPECT_EQ(values[0].value, 77);
    EXPECT_EQ(values[1].groupId, groupId);
    EXPECT_EQ(values[1].value, 12);
}

TEST_F(MonitorPolling, FailuresAndRefusalsChangeNothing) {
    // Uses a polled address and a nonzero value, so a layer that looked at the address but not at
    // the function would show a 2.
    MessageRecord refusal = ReadReply(1, 0x3001, 2);
    refusal.function = FunctionCode::kReadException;
    layer.ApplyReply(refusal);
    layer.ApplyReply(MessageRecord::NoAnswer());
    EXPECT_TRUE(sink.Values().empty());
    EXPECT_TRUE(sink.StateBits().empty());
}

// A poll the link could not have a clean or fitting answer for names its request but carries no value:
// neither the value cell nor the state bits of that station change, and the next clean answer shows.
TEST_F(MonitorPolling, UnreliableAndWrongAnswersOfPollsChangeNoCellOrBit) {
    layer.RunCycle();
    const auto polls = Drain(*comm.requestQueue);
    ASSERT_EQ(polls.size(), 3u);
    for (const MessageRecord& poll : polls) {
        for (const MessageRecord& failure : {MessageRecord::Unreliable(poll, LineAnomaly::SecondAnswer),
                                             MessageRecord::Unreliable(poll, LineAnomaly::LateAnswer),
                                             MessageRecord::WrongAnswer(poll, AnswerMisfit::WrongCount)}) {
            Deliver(failure);
            layer.RunCycle();
            // Each cycle may also queue a new pass; emptying the queue keeps those polls from
            // piling up over the nine failures.
            Drain(*comm.requestQueue);
        }
    }
    // The failures were taken out and dropped. Without this check the empty sink could also mean
    // that they were still waiting.
    EXPECT_FALSE(layer.Inbox().HasData());
    EXPECT_TRUE(sink.Values().empty());
    EXPECT_TRUE(sink.StateBits().empty());

    Deliver(ReadReply(1, 0x3001, 41));
    layer.RunCycle();
    const auto values = sink.Values();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].value, 41);
}

// With testKind 1 the row is ticked when the masked bit is set; with testKind 0 the whole word
// must equal bitMask. Another kind gives no result at all.
struct StateBitCase {
    const char* name;
    int32_t testKind;
    int32_t bitMask;
    uint16_t value;
    int expectedTicked;  // -1: the row is left unchanged
};

class StateWordRows : public MonitorLayerTest, public ::testing::WithParamInterface<StateBitCase> {};

TEST_P(StateWordRows, TickFollowsTheRowsTest) {
    const auto& c = GetParam();
    groups.Add(1, {{0x3000, c.bitMask, c.testKind}}, {});
    // Applied directly, without a cycle, so this test needs neither an open link nor a poll sent
    // first.
    layer.ApplyReply(ReadReply(1, 0x3000, c.value));
    const auto bits = sink.StateBits();
    // An unchanged row means that no state bit is reported, which is different from a bit reported
    // as not ticked.
    if (c.expectedTicked < 0) {
        EXPECT_TRUE(bits.empty());
    } else {
        ASSERT_EQ(bits.size(), 1u);
        EXPECT_EQ(bits[0].ticked, c.expectedTicked == 1);
    }
}

// Value 6 contains bit 4 (6 & 4 = 4) and value 3 does not. The word 7 contains both bits of 3 yet
// stays unticked under kind 0, because that kind compares and does not mask.
INSTANTIATE_TEST_SUITE_P(Kinds, StateWordRows,
                         ::testing::Values(StateBitCase{"BitSetIn0x0006", 1, 0x0004, 0x0006, 1},
                                           StateBitCase{"BitClearIn0x0003", 1, 0x0004, 0x0003, 0},
                                           StateBitCase{"EqualThree", 0, 3, 3, 1},
                                           StateBitCase{"EqualSeven", 0, 3, 7, 0},
                                           StateBitCase{"EqualOne", 0, 3, 1, 0},
                                           StateBitCase{"UnknownKind", 2, 3, 3, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Sampling ----

// A drive that answers the sampling registers as the real one does: writes are echoed, the ready register
// repeats the block asked for, and the windows hold channel * 1000 + sample number (channel 4 ends in
// 0xFFFF so that the top of the range travels too).
class ScriptedSamplingDrive {
public:
    // Channels count from 0 here and indexes run from 0 to 249, so channel 2, index 20 is 2020.
    // Distinct values expose swapped channels or shifted blocks.
    static uint16_t Sample(int channel, int index) {
        if (channel == 3 && index == 249) return 0xFFFF;
        return static_cast<uint16_t>(channel * 1000 + index);
    }

    // The reply starts as a copy of the request, so station, address and function match and a
    // write is echoed byte for byte. The block number must be written before the windows are read,
    // because it decides which samples they hold.
    MessageRecord Answer(const MessageRecord& request) {
        MessageRecord reply = request;
        if (request.function == FunctionCode::kWriteRegister) {
            if (request.Address() == 0x0184) block = request.data[1];
            return reply;
        }
        reply.byteCount = static_cast<uint8_t>(request.count * 2);
        if (request.Address() == 0x0185) {
            reply.data[0] = 0;
            reply.data[1] = static_cast<uint8_t>(block);
            return reply;
        }
        // The windows start at 0x0187 and lie 10 registers apart: 0x019B is 20 further on, which
        // gives channel 2. Blocks count from 1, so block 3 covers samples 20 to 29 and the first
        // register of that window holds 2020.
        const int channel = (static_cast<int>(request.Address()) - 0x0187) / 10;
        for (int i = 0; i < request.count; ++i) reply.SetValue(i, Sample(channel, (block - 1) * 10 + i));
        return reply;
    }

private:
    // The block last asked for, 0 until the first request; the ready register and the windows both
    // answer from it.
    int block = 0;
};

class MonitorSampling : public MonitorLayerTest {
protected:
    void SetUp() override { OpenIdleLink(); }
    void Start() {
        // This object may go out of scope right after the start, because the run lives in the
        // sampling context and the mode word, not in it.
        MonitorCommands commands(comm.Parts(), sampling);
        MonitorCommands::SamplingSettings settings;
        settings.rate = 100;
        settings.sampleCount = 250;
        settings.channels12 = {{1, 2}};
        settings.channels34 = {{3, 4}};
        commands.StartSample(settings, 0);
    }
    // Runs cycles, answering every request the layer sends, until the run ends or maxCycles have passed.
    // answer may withhold or change a reply (return false to withhold it). Every cycle advances the
    // clock by 10 ms.
    void RunExchanges(
        int maxCycles,
        const std::function<bool(const MessageRecord& request, MessageRecord& reply)>& answer = {}) {
        // A run that completes or is cancelled leaves the sampling mode and stops the loop early;
        // maxCycles bounds a run that hangs.
        for (int i = 0; i < maxCycles && comm.modeWord.Get() == CommParts::kModeSampling; ++i) {
            layer.RunCycle(now);
            now += milliseconds(10);
            // Read after the cycle but before the reply is delivered, so it is the step in which
            // the layer waits for that reply.
            const int32_t step = sampling.GetStep();
            for (const MessageRecord& request : Drain(*comm.commandQueue)) {
                // Recorded before answer decides, so requests whose reply is withheld count as
                // sent too.
                sent.push_back(request);
                stepsAfterSend.push_back(step);
                MessageRecord reply = drive.Answer(request);
                if (!answer || answer(request, reply)) Deliver(reply);
            }
        }
    }

    SimulatedLine line{kPort};
    ScriptedSamplingDrive drive;
    // Starts at the real time but is advanced by hand, so waits of hundreds of milliseconds pass
    // without sleeping.
    Clock::time_point now = Clock::now();
    std::vector<MessageRecord> sent;
    std::vector<int32_t> stepsAfterSend;  // the context's step once each request of sent had gone out
};

// Sampling writes carry the high byte first: rate 100 is 0x00 and then 100. This is the reverse of
// the order BuildCommandWrite uses for command writes.
void ExpectWrite(const MessageRecord& r, uint32_t address, uint8_t first, uint8_t second) {
    EXPECT_EQ(r.function, FunctionCode::kWriteRegister);
    EXPECT_EQ(r.Address(), address);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.byteCount, 2);
    EXPECT_EQ(r.data[0], first) << std::hex << address;
    EXPECT_EQ(r.data[1], second) << std::hex << address;
}

void ExpectRead(const MessageRecord& r, uint32_t address, int count) {
    EXPECT_EQ(r.function, FunctionCode::kReadRegisters);
    EXPECT_EQ(r.Address(), address);
    EXPECT_EQ(r.count, count);
}

// A block takes six requests: the block number, the ready poll and four windows of ten samples.
// With first = 6 and firstBlock = 1, block 25 starts at 6 + 24 * 6 = 150 and ends at 155.
void ExpectBlocks(const std::vector<MessageRecord>& sent, std::size_t first, int firstBlock) {
    for (int b = 0; b < 25 - firstBlock + 1; ++b) {
        const std::size_t at = first + b * 6;
        // Keeps the indexing below within sent. A failure here leaves only this helper, and the
        // calling test goes on.
        ASSERT_LT(at + 5, sent.size());
        ExpectWrite(sent[at], 0x0184, 0, static_cast<uint8_t>(firstBlock + b));
        ExpectRead(sent[at + 1], 0x0185, 1);
        ExpectRead(sent[at + 2], 0x0187, 10);
        ExpectRead(sent[at + 3], 0x0191, 10);
        ExpectRead(sent[at + 4], 0x019B, 10);
        ExpectRead(sent[at + 5], 0x01A5, 10);
    }
}

TEST_F(MonitorSampling, ACompleteRunIsSettingsOnceThen25BlocksThenTheFinalWrite) {
    Start();
    RunExchanges(1000);
    ASSERT_EQ(comm.modeWord.Get(), CommParts::kModeNormal);
    // 6 settings writes + 25 blocks * 6 requests + 1 final write = 157.
    ASSERT_EQ(sent.size(), 157u);
    for (const auto& r : sent) EXPECT_EQ(r.station, 1u);
    ExpectWrite(sent[0], 0x0180, 0x00, 100);
    ExpectWrite(sent[1], 0x0181, 0x00, 250);
    // The channel writes hold two channel numbers, one in each byte, not one 16-bit value.
    ExpectWrite(sent[2], 0x0182, 1, 2);
    ExpectWrite(sent[3], 0x0183, 3, 4);
    ExpectWrite(sent[4], 0x0186, 0, 0);
    ExpectWrite(sent[5], 0x0186, 0, 0x37);
    ExpectBlocks(sent, 6, 1);
    ExpectWrite(sent[156], 0x0186, 0, 0x38);

    const auto finished = sink.Finished();
    ASSERT_EQ(finished.size(), 1u);
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 250; ++i)
            ASSERT_EQ(finished[0][c][i], ScriptedSamplingDrive::Sample(c, i)) << c << i;
    }
    // One report for each block: 25 blocks of 10 samples make the 250 samples of a channel.
    EXPECT_EQ(sink.Blocks().size(), 25u);
    EXPECT_EQ(sink.Blocks().back(), 25);
    EXPECT_EQ(sink.Ended(), 1);
}

// The steps are what the window and the layer share about a run: each request waits for its
// acknowledgement in a step of its own, the same for every block, and the final write is not awaited.
TEST_F(MonitorSampling, EveryRequestWaitsForItsAcknowledgementInItsOwnStep) {
    struct Waiting {
        uint32_t address;
        int32_t step;
    };
    const Waiting settingsAndFirstBlock[] = {
        {0x0180, 15}, {0x0181, 16}, {0x0182, 17}, {0x0183, 18}, {0x0186, 19}, {0x0186, 20},
        {0x0184, 21}, {0x0185, 22}, {0x0187, 23}, {0x0191, 24}, {0x019B, 25}, {0x01A5, 26},
    };
    Start();
    RunExchanges(1000);
    ASSERT_EQ(sent.size(), 157u);
    ASSERT_EQ(stepsAfterSend.size(), sent.size());
    for (std::size_t i = 0; i < std::size(settingsAndFirstBlock); ++i) {
        EXPECT_EQ(sent[i].Address(), settingsAndFirstBlock[i].address) << i;
        EXPECT_EQ(stepsAfterSend[i], settingsAndFirstBlock[i].step) << i;
    }
    // Maps a later request onto the same place in the first block: i = 12 compares with 6, and i =
    // 155 with 6 + 149 % 6 = 11.
    for (std::size_t i = 12; i < 156; ++i) EXPECT_EQ(stepsAfterSend[i], stepsAfterSend[6 + (i - 6) % 6]) << i;
    EXPECT_EQ(sent[156].Address(), 0x0186u);
    EXPECT_EQ(stepsAfterSend[156], 0) << "the run ends with the final write";
}

TEST_F(MonitorSampling, TheSamplesAreHandedOverWhileTheModeWordStillSaysSampling) {
    int32_t modeAtHandOver = 0;
    // The hook runs during the hand-over itself, the only moment at which the order can be seen.
    // Anyone who waits for the mode word to return to normal relies on the samples being there
    // already.
    sink.onFinished = [&] { modeAtHandOver = comm.modeWord.Get(); };
    Start();
    RunExchanges(1000);
    ASSERT_EQ(sink.Finished().size(), 1u);
    EXPECT_EQ(modeAtHandOver, CommParts::kModeSampling);
    EXPECT_EQ(comm.modeWord.Get(), CommParts::kModeNormal);
}

struct RunEndCase {
    const char* name;
    bool cancelled;  // otherwise the run completes
};

class SamplingRunEnd : public MonitorSampling, public ::testing::WithParamInterface<RunEndCase> {};

// However a run ends, the mode word is back at normal operation and the next cycles poll the monitor
// groups again without anything else happening.
TEST_P(SamplingRunEnd, PollingResumesByItself) {
    // Gives the layer something to poll after the run; the two addresses are checked at the end.
    groups.Add(1, {{0x3000, 0x0001, 1}}, {{0x3001, true}});
    Start();
    // The first ready poll goes unanswered, so the run stands in its ready wait.
    RunExchanges(20,
                 [](const MessageRecord& request, MessageRecord&) { return request.Address() != 0x0185; });
    // The six settings writes and the block request come before the ready poll, which is the
    // eighth request, so 20 cycles are enough to reach it.
    ASSERT_EQ(sampling.GetStep(), kWaitingForReady);
    if (GetParam().cancelled) {
        MonitorCommands(comm.Parts(), sampling).CancelSample();
    } else {
        // Answers are no longer withheld. The ready poll is repeated once its wait has passed, and
        // from there the run completes.
        RunExchanges(1000);
    }
    // Stops at the first queued pass, so the drain below sees one pass of two polls and not
    // several.
    for (int i = 0; i < 5 && !comm.requestQueue->HasData(); ++i) layer.RunCycle(now += milliseconds(10));
    EXPECT_EQ(comm.modeWord.Get(), CommParts::kModeNormal);
    EXPECT_EQ(sink.Finished().size(), GetParam().cancelled ? 0u : 1u);
    const auto polls = Drain(*comm.requestQueue);
    ASSERT_EQ(polls.size(), 2u);
    EXPECT_EQ(polls[0].Address(), 0x3000u);
    EXPECT_EQ(polls[1].Address(), 0x3001u);
    EXPECT_FALSE(comm.commandQueue->HasData()) << "the run went on sending";
}

INSTANTIATE_TEST_SUITE_P(Ends, SamplingRunEnd,
                         ::testing::Values(RunEndCase{"Completed", false}, RunEndCase{"Cancelled", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonitorSampling, ARunWhoseLinkClosesEndsWithoutSamples) {
    Start();
    RunExchanges(20,
                 [](const MessageRecord& request, MessageRecord&) { return request.Address() != 0x0185; });
    ASSERT_EQ(comm.modeWord.Get(), CommParts::kModeSampling);
    // Closed while the run still waits for the ready poll's answer, so the layer has to notice the
    // link itself and not a reply.
    ASSERT_TRUE(comm.serialCard->Close());
    layer.RunCycle(now += milliseconds(10));
    EXPECT_EQ(comm.modeWord.Get(), CommParts::kModeNormal);
    EXPECT_TRUE(sink.Finished().empty());
    // The end is reported even though no samples were handed over, so whoever waits for the end of
    // a run is released in this case as well.
    EXPECT_EQ(sink.Ended(), 1);
    EXPECT_FALSE(comm.commandQueue->HasData());
}

TEST_F(MonitorSampling, ASecondRunStartsAgainAtBlockOne) {
    Start();
    RunExchanges(1000);
    // Makes the indexes below count from the start of the second run. The layer and the context
    // are kept, so a block number left over from the first run would show in the first block
    // request.
    sent.clear();
    Start();
    RunExchanges(1000);
    ASSERT_EQ(sent.size(), 157u);
    ExpectWrite(sent[0], 0x0180, 0x00, 100);
    ExpectBlocks(sent, 6, 1);
    EXPECT_EQ(sink.Finished().size(), 2u);
}

TEST_F(MonitorSampling, CancelWhileWaitingForReadyThenStartSendsTheSettingsAgain) {
    Start();
    // The drive keeps the first ready poll unanswered, so the run stands in the ready wait.
    RunExchanges(20,
                 [](const MessageRecord& request, MessageRecord&) { return request.Address() != 0x0185; });
    ASSERT_EQ(sampling.GetStep(), kWaitingForReady);
    MonitorCommands(comm.Parts(), sampling).CancelSample();
    // The cancelled run had a request outstanding; even with the clock moved on by a second, this
    // cycle must not repeat it.
    layer.RunCycle(now += milliseconds(1000));
    EXPECT_FALSE(comm.commandQueue->HasData());
    sent.clear();
    Start();
    RunExchanges(1000);
    ASSERT_EQ(sent.size(), 157u);
    // The new run opens with the rate write again and does not resume at the ready poll where the
    // old one stood.
    ExpectWrite(sent[0], 0x0180, 0x00, 100);
    ExpectBlocks(sent, 6, 1);
}

TEST_F(MonitorSampling, ABlockNotYetReadyIsPolledAgainAtOnce) {
    Start();
    int readyPolls = 0;
    // The first answer of the ready register still names the previous block.
    RunExchanges(1000, [&](const MessageRecord& request, MessageRecord& reply) {
        // Naming block 0 while block 1 was asked for means not ready yet. The address is tested
        // first, so the counter advances only on ready polls and only the first of them is
        // altered.
        if (request.Address() == 0x0185 && ++readyPolls == 1) reply.data[1] = 0;
        return true;
    });
    ASSERT_EQ(comm.modeWord.Get(), CommParts::kModeNormal);
    // One more than a plain run, for the repeated ready poll. The block number itself is not
    // written again, as the requests at 7, 8 and 9 show.
    ASSERT_EQ(sent.size(), 158u);
    ExpectRead(sent[7], 0x0185, 1);
    ExpectRead(sent[8], 0x0185, 1);
    ExpectRead(sent[9], 0x0187, 10);
}

// make receives the proper acknowledgement, so a case can spoil a single field and leave the rest
// fitting.
struct ForeignCase {
    const char* name;
    std::function<MessageRecord(const MessageRecord& ack)> make;
};

class SamplingForeignReply : public MonitorSampling, public ::testing::WithParamInterface<ForeignCase> {};

// Each foreign reply arrives just before the acknowledgement of the rate write; it is discarded, the
// rate write is not sent again, and the run still completes in 157 exchanges.
TEST_P(SamplingForeignReply, IsDiscardedAndTheStepCompletesOnItsOwnAcknowledgement) {
    Start();
    bool injected = false;
    RunExchanges(1000, [&](const MessageRecord& request, MessageRecord& reply) {
        if (!injected && request.Address() == 0x0180) {
            injected = true;
            // RunExchanges delivers the proper reply only after this callback returns, so the
            // foreign one lies ahead of it in the inbox.
            Deliver(GetParam().make(reply));
        }
        return true;
    });
    ASSERT_TRUE(injected);
    // A repeated rate write would make this 158, and a foreign reply accepted in its place would
    // upset the steps that follow.
    ASSERT_EQ(sent.size(), 157u);
    EXPECT_EQ(sent[1].Address(), 0x0181u);
    EXPECT_EQ(sink.Finished().size(), 1u);
}

// The lambdas use the comma operator: the field is assigned first and the changed copy is
// returned. OtherValue echoes the right address with 99 in place of 100, so an acknowledgement has
// to match in its data as well.
INSTANTIATE_TEST_SUITE_P(
    Replies, SamplingForeignReply,
    ::testing::Values(
        ForeignCase{"OtherStation", [](MessageRecord ack) { return ack.station = 9, ack; }},
        ForeignCase{"StationIconCheck", [](const MessageRecord&) { return ReadReply(1, 0x0000, 3); }},
        ForeignCase{"Refusal",
                    [](MessageRecord ack) { return ack.function = FunctionCode::kWriteException, ack; }},
        ForeignCase{"NoAnswer", [](const MessageRecord&) { return MessageRecord::NoAnswer(); }},
        ForeignCase{"OtherValue", [](MessageRecord ack) { return ack.data[1] = 99, ack; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonitorSampling, ALostAcknowledgementIsAskedForAgainAfterTheAckWait) {
    comm.timing.communicationTimeout = 100;
    comm.timing.resendCount = 2;
    Start();
    // Taken after Start, with the timing set before it: 100 * (2 + 1) + 100 = 400 ms.
    const milliseconds wait = sampling.AckWait();
    EXPECT_EQ(wait, milliseconds(100 * 3 + 100));

    int blockRequests = 0;
    // The first acknowledgements of the rate write and of the block-3 request are lost.
    auto loseFirst = [&](const MessageRecord& request, MessageRecord&) {
        // The counter is raised before the comparison: the first request gives 1 > 1 and its reply
        // is withheld, the second gives 2 > 1 and is answered.
        if (request.Address() == 0x0184 && request.data[1] == 3) return ++blockRequests > 1;
        return true;
    };
    // Run by hand and not through RunExchanges, so nothing answers the rate write; that is how its
    // acknowledgement gets lost. These requests do not enter sent.
    layer.RunCycle(now);
    auto first = Drain(*comm.commandQueue);
    ASSERT_EQ(first.size(), 1u);
    ExpectWrite(first[0], 0x0180, 0, 100);
    // now itself is not moved here, so the two checks fall at 399 ms and at exactly 400 ms after
    // the request. The repeat is due at the full wait, not one cycle later.
    layer.RunCycle(now + wait - milliseconds(1));
    EXPECT_FALSE(comm.commandQueue->HasData()) << "asked again before the ack wait";
    now += wait;
    layer.RunCycle(now);
    auto again = Drain(*comm.commandQueue);
    ASSERT_EQ(again.size(), 1u);
    ExpectWrite(again[0], 0x0180, 0, 100);
    Deliver(drive.Answer(again[0]));

    // The block request: its lost acknowledgement makes the layer ask for the same block again.
    for (int i = 0; i < 200 && blockRequests == 0; ++i) RunExchanges(1, loseFirst);
    // The loop ran single cycles, so it stopped in the very cycle that sent the block-3 request.
    ASSERT_EQ(blockRequests, 1);
    RunExchanges(1, loseFirst);
    EXPECT_EQ(blockRequests, 1) << "asked again before the ack wait";
    // Jumps over the whole wait at once, so the next cycle finds the block request overdue.
    now += wait;
    RunExchanges(1000, loseFirst);
    EXPECT_EQ(blockRequests, 2);
    EXPECT_EQ(comm.modeWord.Get(), CommParts::kModeNormal);
    int block3Writes = 0;
    // The comparison yields 0 or 1, so the sum counts the writes that asked for block 3.
    for (const auto& r : sent) block3Writes += r.Address() == 0x0184 && r.data[1] == 3;
    EXPECT_EQ(block3Writes, 2);
    // The run took the 157 exchanges plus the two repeats; the first two rate writes were taken above.
    EXPECT_EQ(sent.size() + 2, 157u + 2u);
}

}  // namespace
