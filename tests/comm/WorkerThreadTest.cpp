#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "comm/WorkerThread.h"
#include "tests/support/TestObservers.h"

namespace {
constexpr uint32_t kOwnMessage = 10;

// Takes every record of its inbox and counts them; its wait cannot run out by itself, so only a record,
// quit or stop ends it. Message types of its own are counted too.
class CountingWorker : public WorkerThread {
public:
    CountingWorker() : WorkerThread(8) { SetLongestWait(std::chrono::hours(1)); }
    ~CountingWorker() override { Stop(); }

    std::atomic<int> taken{0};
    std::atomic<int> ownMessages{0};
    std::atomic<bool> left{false};

protected:
    void Run() override {
        while (!QuitRequested()) {
            MessageRecord record;
            while (Inbox().Get(record)) ++taken;
            WaitCycle();
        }
        left = true;
    }
    int OnOwnMessage(uint32_t, const ThreadMessage& message) override {
        if (message.type != kOwnMessage) return 0;
        ++ownMessages;
        return 1;
    }
};

struct MessageCase {
    const char* name;
    uint32_t type;
    bool wholeRecord;  // otherwise the message carries fewer bytes than a record
    int inInbox;
    int ownMessages;
    bool quits;
    int answer;
};

class WorkerMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(WorkerMessage, ReachesTheInboxTheQuitFlagOrTheWorkersOwnHandler) {
    const MessageCase& c = GetParam();
    CountingWorker worker;
    MessageRecord record = Tagged(7);
    ThreadMessage message{&record, c.wholeRecord ? uint32_t{sizeof record} : 4u, c.type};
    EXPECT_EQ(worker.OnMessage(0, &message), c.answer);
    int inInbox = 0;
    while (worker.Inbox().Get(record)) ++inInbox;
    EXPECT_EQ(inInbox, c.inInbox);
    EXPECT_EQ(worker.ownMessages.load(), c.ownMessages);
    // A worker told to quit before it runs leaves its loop at the first check; any other goes to its wait.
    worker.Start();
    if (c.quits) {
        EXPECT_TRUE(WaitFor([&] { return worker.left.load(); }));
    } else {
        ASSERT_TRUE(WaitFor([&] { return worker.IsWaiting(); }));
        EXPECT_FALSE(worker.left.load());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, WorkerMessage,
    ::testing::Values(MessageCase{"DeliverOfARecord", ThreadMessage::kDeliver, true, 1, 0, false, 1},
                      MessageCase{"DeliverOfAnotherLength", ThreadMessage::kDeliver, false, 0, 0, false, 1},
                      MessageCase{"Quit", ThreadMessage::kQuit, false, 0, 0, true, 1},
                      MessageCase{"OwnType", kOwnMessage, false, 0, 1, false, 1},
                      MessageCase{"UnknownType", 77, true, 0, 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorkerThread, ADeliveredRecordEndsTheWaitAtOnce) {
    CountingWorker worker;
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return worker.IsWaiting(); }));
    MessageRecord record = Tagged(1);
    ThreadMessage message{&record, sizeof record, ThreadMessage::kDeliver};
    worker.OnMessage(0, &message);
    // The wait lasts an hour unless the record ends it.
    EXPECT_TRUE(WaitFor([&] { return worker.taken.load() == 1; }));
}

TEST(WorkerThread, StopAloneEndsABodyThatWaitsOnlyForItsQuitFlag) {
    CountingWorker worker;
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return worker.IsWaiting(); }));
    EXPECT_EQ(worker.Stop(), 0);
    EXPECT_TRUE(worker.left.load());
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.LastWakeReasons() & WakeEvent::kQuit, WakeEvent::kQuit);
}

}  // namespace
