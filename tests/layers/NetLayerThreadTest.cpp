/*
 * Checks that replies posted to the network layer turn icons online by station address, and that
 * replies coming in mode 4, 7 or 8 do not. A test registers icons in the presence table, hands
 * over reply records through OnMessage, and lets the layer work through them, either by cycling it
 * in the test's own thread or by starting its worker. Results are read from the icon's shared word
 * and its count of hook calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "comm/LinkState.h"
#include "layers/NetLayerThread.h"
#include "layers/StationPresence.h"
#include "protocol/DriveCodes.h"
#include "protocol/MessageRecord.h"
#include "tests/support/TestObservers.h"

namespace {

MessageRecord Reply(uint32_t station, uint32_t function = FunctionCode::kReadRegisters) {
    MessageRecord reply = MessageRecord::ReadRequest(station, 0x0100, 1);
    reply.function = function;
    return reply;
}

// The word is atomic because the layer's thread may set it while a test polls Online(); marks is a
// plain int, so tests that start the thread leave it unread.
struct Icon {
    StationPresence::OnlineWord word = std::make_shared<std::atomic<int32_t>>(0);
    int marks = 0;
    bool Online() const { return word->load() == 1; }
};

class NetLayer : public ::testing::Test {
protected:
    // The table keys on the icon's address and the hook holds a reference to it, so an icon must
    // stay where it is once added; a vector of icons gets its full size first.
    void AddIcon(Icon& icon, int32_t address) {
        presence.Add(&icon, address, icon.word, [&icon] { ++icon.marks; });
    }
    // The message points at the by-value parameter, which ends with this call, so the layer has to
    // take the record over before OnMessage returns.
    void Deliver(MessageRecord reply) {
        ThreadMessage message{&reply, sizeof reply, ThreadMessage::kDeliver};
        layer.OnMessage(0, &message);
    }
    void RunAll() {
        while (layer.RunCycle()) {
        }
    }

    // The layer is built on the mode word and the table, so both come first: members are
    // constructed in this order and destroyed in reverse.
    LinkState modeWord{5};
    StationPresence presence;
    NetLayerThread layer{modeWord, presence};
};

TEST_F(NetLayer, AReplyMarksEveryIconOfItsStation) {
    Icon first, second, other;
    AddIcon(first, 4);
    AddIcon(second, 4);
    AddIcon(other, 5);
    Deliver(Reply(4));
    RunAll();
    EXPECT_TRUE(first.Online());
    EXPECT_TRUE(second.Online());
    EXPECT_FALSE(other.Online());
    // Marking an icon that is already online does not run its hook again.
    Deliver(Reply(4));
    RunAll();
    EXPECT_EQ(first.marks, 1);
}

struct ReplyCase {
    const char* name;
    MessageRecord reply;
    bool marked;
};

class NetLayerReply : public NetLayer, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(NetLayerReply, MarksOnlyAnsweringStations) {
    Icon icon;
    AddIcon(icon, 0);  // a failure record carries station 0 or garbage: it must not count
    Icon seven;
    AddIcon(seven, 7);
    Deliver(GetParam().reply);
    RunAll();
    EXPECT_EQ(icon.Online() || seven.Online(), GetParam().marked);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, NetLayerReply,
    ::testing::Values(ReplyCase{"ExceptionReplyCounts", Reply(7, FunctionCode::kReadException), true},
                      ReplyCase{"WriteReplyCounts", Reply(7, FunctionCode::kWriteRegister), true},
                      ReplyCase{"StationWithoutIcon", Reply(9), false},
                      ReplyCase{"FailureRecord",
                                [] {
                                    MessageRecord failed{};
                                    failed.function = MessageRecord::kFunctionFailed;
                                    return failed;
                                }(),
                                false},
                      // A record naming station 7's poll that had no clean answer confirms nothing.
                      ReplyCase{"UnreliablePollOfTheStation",
                                MessageRecord::Unreliable(MessageRecord::ReadRequest(7, 0x3000, 1),
                                                          LineAnomaly::LateAnswer),
                                false},
                      ReplyCase{"TwiceAnsweredPollOfTheStation",
                                MessageRecord::Unreliable(MessageRecord::ReadRequest(7, 0x3000, 1),
                                                          LineAnomaly::SecondAnswer),
                                false},
                      ReplyCase{"WrongAnswerToThePollOfTheStation",
                                MessageRecord::WrongAnswer(MessageRecord::ReadRequest(7, 0x3000, 1),
                                                           AnswerMisfit::OtherStation),
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetLayer, RepliesFromOutsideNormalModeNeverMarkAStationLater) {
    std::vector<Icon> icons(40);
    for (int i = 0; i < 40; ++i) AddIcon(icons[i], i + 1);
    for (const int32_t mode : {4, 7, 8}) {
        modeWord.Set(mode);
        for (int i = 0; i < 40; ++i) Deliver(Reply(i + 1));
        // Cycling both before and after the return to mode 5 exposes a reply that was held back
        // instead of dropped.
        RunAll();
        modeWord.Set(5);
        RunAll();
        for (const Icon& icon : icons) ASSERT_FALSE(icon.Online()) << "mode " << mode;
    }
    // What arrives once normal operation is back counts.
    Deliver(Reply(12));
    RunAll();
    EXPECT_TRUE(icons[11].Online());
    // A count of 1 shows that none of the 120 earlier replies (3 modes, 40 stations) took effect.
    EXPECT_EQ(std::count_if(icons.begin(), icons.end(), [](const Icon& icon) { return icon.Online(); }), 1);
}

TEST_F(NetLayer, TheRunningThreadDropsRepliesThatCameOutsideNormalMode) {
    Icon stale, fresh;
    AddIcon(stale, 3);
    AddIcon(fresh, 4);
    modeWord.Set(4);
    ASSERT_EQ(layer.Start(), 0);
    Deliver(Reply(3));
    // The thread takes the reply although it marks nothing.
    ASSERT_TRUE(WaitFor([&] { return !layer.Inbox().HasData(); }));
    // The mode changes only after the inbox is empty; changed earlier, the worker could meet
    // station 3's reply in mode 5 and mark it.
    modeWord.Set(5);
    Deliver(Reply(4));
    EXPECT_TRUE(WaitFor([&] { return fresh.Online(); }));
    EXPECT_FALSE(stale.Online());
    EXPECT_EQ(layer.Stop(), 0);
}

TEST_F(NetLayer, AClosedTableTakesEveryIconOfflineAndRefusesMarksUntilOpened) {
    Icon icon;
    AddIcon(icon, 6);
    Deliver(Reply(6));
    RunAll();
    ASSERT_TRUE(icon.Online());
    presence.Close();
    EXPECT_FALSE(icon.Online());
    Deliver(Reply(6));
    RunAll();
    EXPECT_FALSE(icon.Online());
    // The refused reply adds nothing, while the answer counted before Close is kept.
    EXPECT_EQ(presence.Answers(&icon), 1u);
    presence.Open();
    Deliver(Reply(6));
    RunAll();
    EXPECT_TRUE(icon.Online());
    EXPECT_EQ(presence.Answers(&icon), 2u);
    // Close put the word back to 0, so the next mark is a change again and runs the hook a second
    // time.
    EXPECT_EQ(icon.marks, 2);
}

TEST_F(NetLayer, RunningThreadMarksAndQuitsOnRequest) {
    Icon icon;
    AddIcon(icon, 3);
    ASSERT_EQ(layer.Start(), 0);
    Deliver(Reply(3));
    EXPECT_TRUE(WaitFor([&] { return icon.Online(); }));
    ThreadMessage quit{nullptr, 0, ThreadMessage::kQuit};
    layer.OnMessage(0, &quit);
    EXPECT_EQ(layer.Stop(), 0);
}

TEST(StationPresenceTable, RemovedIconIsNeverMarked) {
    StationPresence presence;
    auto word = std::make_shared<std::atomic<int32_t>>(0);
    int marks = 0;
    int dummy = 0;
    presence.Add(&dummy, 2, word, [&marks] { ++marks; });
    // The int only lends its address as the key. After the move from 2 to 3, MarkOnline, which
    // returns how many icons it marked, gives 0 for 2 and 1 for 3.
    presence.SetAddress(&dummy, 3);
    EXPECT_EQ(presence.MarkOnline(2), 0);
    EXPECT_EQ(presence.MarkOnline(3), 1);
    presence.Remove(&dummy);
    // Marking station 3 left the word at 1; clearing it lets the last checks notice a mark made
    // after Remove.
    word->store(0);
    EXPECT_EQ(presence.MarkOnline(3), 0);
    EXPECT_EQ(word->load(), 0);
    EXPECT_EQ(marks, 1);
}

}  // namespace
