/*
 * Checks how the exchange thread carries records between three queues and its observers: replies
 * go to observers with the service name, commands and requests to those with the link name. The
 * first tests call RunCycle() themselves, so the effect of a single cycle can be seen. The later
 * ones start the thread with a wait of an hour, so that a record can move only if putting it in a
 * queue wakes the thread.
 */
#include <gtest/gtest.h>

#include "comm/ExChangeThread.h"
#include "tests/support/TestObservers.h"

namespace {
// The three queues and an exchange thread that is driven cycle by cycle, not started.
struct ManualExchange {
    std::shared_ptr<RecordQueue> replyQueue = std::make_shared<RecordQueue>(100);
    std::shared_ptr<RecordQueue> requestQueue = std::make_shared<RecordQueue>(1000);
    std::shared_ptr<RecordQueue> commandQueue = std::make_shared<RecordQueue>(100);
    std::unique_ptr<ExChangeThread> exchange =
        std::make_unique<ExChangeThread>(replyQueue, requestQueue, commandQueue);
};
}  // namespace

TEST(ExChangeThread, OneCycleMovesOneReplyOneCommandAndOneRequestCommandFirst) {
    ManualExchange m;
    RecordingObserver link(ThreadObserver::kLinkName);
    RecordingObserver monitor(ThreadObserver::kServiceName);
    RecordingObserver parameters(ThreadObserver::kServiceName);
    m.exchange->Attach(&monitor);
    m.exchange->Attach(&parameters);
    m.exchange->Attach(&link);
    m.replyQueue->Put(Tagged(1));
    m.commandQueue->Put(Tagged(2));
    m.requestQueue->Put(Tagged(3));

    // One cycle takes one record from each queue. The link receives command 2 before request 3,
    // although both were waiting, and both service observers receive their own copy of reply 1.
    m.exchange->RunCycle();

    EXPECT_EQ(link.TakeTags(), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(monitor.TakeTags(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(parameters.TakeTags(), (std::vector<uint32_t>{1}));
}

TEST(ExChangeThread, TwoRequestsTakeTwoCyclesInQueueOrder) {
    ManualExchange m;
    RecordingObserver link(ThreadObserver::kLinkName);
    m.exchange->Attach(&link);
    m.requestQueue->Put(Tagged(10));
    m.requestQueue->Put(Tagged(11));
    m.exchange->RunCycle();
    EXPECT_EQ(link.TakeTags(), (std::vector<uint32_t>{10}));
    m.exchange->RunCycle();
    EXPECT_EQ(link.TakeTags(), (std::vector<uint32_t>{11}));
}

TEST(ExChangeThread, RequestWithNoLinkIsDroppedAndNeverReachesALaterLink) {
    ManualExchange m;
    m.requestQueue->Put(Tagged(20));
    m.exchange->RunCycle();
    // The request is taken out even with no link to receive it. Were it left queued, a link
    // attached later would send a request that is out of date.
    EXPECT_FALSE(m.requestQueue->HasData());
    RecordingObserver link(ThreadObserver::kLinkName);
    m.exchange->Attach(&link);
    m.exchange->RunCycle();
    EXPECT_TRUE(link.TakeTags().empty());
}

TEST(ExChangeThread, RepliesGoOnlyToServiceLayersAndRequestsOnlyToLinks) {
    ManualExchange m;
    RecordingObserver link(ThreadObserver::kLinkName);
    RecordingObserver layer(ThreadObserver::kServiceName);
    m.exchange->Attach(&link);
    m.exchange->Attach(&layer);
    m.replyQueue->Put(Tagged(30));
    m.exchange->RunCycle();
    m.requestQueue->Put(Tagged(31));
    m.exchange->RunCycle();
    EXPECT_EQ(link.TakeTags(), (std::vector<uint32_t>{31}));
    EXPECT_EQ(layer.TakeTags(), (std::vector<uint32_t>{30}));
}

TEST(ExChangeThread, ResetQueuesDiscardsRepliesAndRequestsButNotCommands) {
    ManualExchange m;
    m.replyQueue->Put(Tagged(1));
    m.requestQueue->Put(Tagged(2));
    m.commandQueue->Put(Tagged(3));
    // Commands survive the reset, unlike replies and requests.
    m.exchange->ResetQueues();
    EXPECT_FALSE(m.replyQueue->HasData());
    EXPECT_FALSE(m.requestQueue->HasData());
    EXPECT_TRUE(m.commandQueue->HasData());
}

namespace {
// A started exchange thread whose wait could only end by being woken: nothing it does can be put down
// to its cycle running out.
struct WaitingExchange : ManualExchange {
    static constexpr std::chrono::hours kEndlessWait{1};
    RecordingObserver link{ThreadObserver::kLinkName};
    RecordingObserver layer{ThreadObserver::kServiceName};
    // Observers and the long wait are set before Start(), so the thread's very first wait already
    // has them.
    WaitingExchange() {
        exchange->Attach(&link);
        exchange->Attach(&layer);
        exchange->SetLongestWait(kEndlessWait);
        exchange->Start();
    }
    // The observers belong to this struct and are destroyed before the exchange in its base, so
    // the thread has to end here while they still exist. Quit() comes first because it wakes the
    // thread; Stop() alone might face the hour-long wait. A test may already have called both, so
    // they must bear being repeated.
    ~WaitingExchange() {
        exchange->Quit();
        exchange->Stop();
    }
    // Tests call this before putting a record. Otherwise the thread could pick the record up in a
    // cycle it was running anyway, and no wake would be shown.
    bool Waiting() const {
        return WaitFor([&] { return exchange->IsWaiting(); });
    }
};

enum class Queue { Reply, Command, Request };
struct WakeCase {
    const char* name;
    Queue queue;
};
class ExChangeThreadWake : public ::testing::TestWithParam<WakeCase> {};
}  // namespace

TEST_P(ExChangeThreadWake, RecordPutWhileWaitingIsMovedAtOnce) {
    WaitingExchange m;
    ASSERT_TRUE(m.Waiting());
    const Queue queue = GetParam().queue;
    RecordQueue& target = queue == Queue::Reply     ? *m.replyQueue
                          : queue == Queue::Command ? *m.commandQueue
                                                    : *m.requestQueue;
    target.Put(Tagged(7));
    RecordingObserver& receiver = queue == Queue::Reply ? m.layer : m.link;
    ASSERT_TRUE(WaitFor([&] { return receiver.Inbox().HasData(); }));
    EXPECT_EQ(receiver.TakeTags(), std::vector<uint32_t>{7});
    // Reasons are bits, so only the record bit is tested and others may be set beside it.
    EXPECT_NE(m.exchange->LastWakeReasons() & WakeEvent::kRecord, 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryQueue, ExChangeThreadWake,
                         ::testing::Values(WakeCase{"Reply", Queue::Reply},
                                           WakeCase{"Command", Queue::Command},
                                           WakeCase{"Request", Queue::Request}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExChangeThread, QuitEndsTheThreadWhileItWaits) {
    WaitingExchange m;
    ASSERT_TRUE(m.Waiting());
    m.exchange->Quit();
    EXPECT_EQ(m.exchange->Stop(), 0);
    EXPECT_FALSE(m.exchange->IsRunning());
    EXPECT_EQ(m.exchange->LastWakeReasons(), WakeEvent::kQuit);
}

TEST(ExChangeThread, RecordsQueuedTogetherAllPassWithoutWaitingInBetween) {
    WaitingExchange m;
    ASSERT_TRUE(m.Waiting());
    // A cycle moves only one request, so twenty records need twenty cycles. If the thread waited
    // again while records remained, the rest would be stuck for the hour.
    for (uint32_t i = 0; i < 20; ++i) m.requestQueue->Put(Tagged(i));
    std::vector<uint32_t> got;
    ASSERT_TRUE(WaitFor([&] {
        // TakeTags() empties the inbox, so the tags are gathered over several polls.
        for (uint32_t t : m.link.TakeTags()) got.push_back(t);
        return got.size() == 20;
    }));
    EXPECT_EQ(got.front(), 0u);
    EXPECT_EQ(got.back(), 19u);
}
