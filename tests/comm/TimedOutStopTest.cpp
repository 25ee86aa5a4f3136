// A worker whose stop runs out of time is left running; what it still uses must outlive its owners.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "comm/LinkStack.h"
#include "comm/LinkThread.h"
#include "comm/LinkThreadOwner.h"
#include "tests/support/Gate.h"
#include "tests/support/TestObservers.h"

namespace {
using namespace std::chrono_literals;

// A link whose send hangs until the gate opens, then posts an answer: a driver call that blocks.
class HangingLink : public LinkThread {
public:
    HangingLink(std::shared_ptr<RecordQueue> replies, ThreadReporter* reporter, std::shared_ptr<Gate> gate)
        : LinkThread(std::move(replies), reporter), gate(std::move(gate)) {}
    ~HangingLink() override { Finish(); }

protected:
    int SendRequest(const MessageRecord& request) override {
        gate->Enter();
        PostReply(request);
        return 0;
    }
    Receipt CollectReplies(ReplyBatch&, int& count) override {
        count = 0;
        return Receipt::Answered;
    }

private:
    std::shared_ptr<Gate> gate;
};

class IdleLink : public LinkThread {
public:
    using LinkThread::LinkThread;
    ~IdleLink() override { Finish(); }

protected:
    int SendRequest(const MessageRecord&) override { return 0; }
    Receipt CollectReplies(ReplyBatch&, int& count) override {
        count = 0;
        return Receipt::Answered;
    }
};

}  // namespace

TEST(TimedOutStop, LinkThreadLeftRunningKeepsItsReplyQueueAfterTheContextIsGone) {
    auto gate = std::make_shared<Gate>();
    std::weak_ptr<RecordQueue> replies;
    LinkThread* leftRunning = nullptr;
    {
        LinkStack context;
        context.StartExchange();
        replies = context.replyQueue;
        LinkThreadOwner owner({context.replyQueue, context.exchangeThread, context.timing,
                               context.monitorLock, PrintLinkError});
        auto link = std::make_unique<HangingLink>(context.replyQueue, context.exchangeThread.get(), gate);
        link->SetStopWait(50ms);
        owner.Begin(std::move(link));
        leftRunning = owner.Get();
        leftRunning->Inbox().Put(MessageRecord::ReadRequest(1, 0x0100, 1));
        ASSERT_TRUE(WaitFor([&] { return gate->Entered(); }));
        owner.End();  // runs out of time: the thread hangs in its send
        EXPECT_EQ(owner.Get(), nullptr);
        EXPECT_TRUE(owner.IsBusy());
    }
    ASSERT_FALSE(replies.expired());
    gate->Open();
    ASSERT_TRUE(WaitFor([&] { return leftRunning->HasExited(); }));
    MessageRecord answer{};
    EXPECT_TRUE(replies.lock()->Get(answer));  // posted after its owners were gone, into a live queue
    // The test takes back what the owner had to leave behind.
    delete leftRunning;
}

TEST(TimedOutStop, BusyQuestionsWhileTheLinkOpensAndClosesNeverReadAFreedThread) {
    LinkStack context;
    context.StartExchange();
    LinkThreadOwner owner(
        {context.replyQueue, context.exchangeThread, context.timing, context.monitorLock, PrintLinkError});
    std::atomic<bool> done{false};
    std::atomic<int> asked{0};
    std::thread asker([&] {
        while (!done) {
            owner.IsBusy();
            ++asked;
        }
    });
    for (int i = 0; i < 200; ++i) {
        owner.Begin(std::make_unique<IdleLink>(context.replyQueue, context.exchangeThread.get()));
        owner.End();
    }
    done = true;
    asker.join();
    EXPECT_GT(asked.load(), 0);
    EXPECT_TRUE(owner.IsBusy());  // no link thread: busy
}
