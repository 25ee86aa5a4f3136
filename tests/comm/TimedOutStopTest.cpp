// A worker whose stop runs out of time is left running; what it still uses must outlive its owners.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "comm/CommContext.h"
#include "comm/LinkThread.h"
#include "comm/LinkThreadOwner.h"
#include "tests/support/TestObservers.h"

namespace {
using namespace std::chrono_literals;

// Holds whoever enters until the test opens it.
class Gate {
public:
    void Enter() {
        std::unique_lock guard(lock);
        entered = true;
        changed.notify_all();
        changed.wait(guard, [&] { return open; });
    }
    void Open() {
        std::lock_guard guard(lock);
        open = true;
        changed.notify_all();
    }
    bool Entered() {
        std::lock_guard guard(lock);
        return entered;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
};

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

// An observer of the exchange thread that hangs in its delivery until the gate opens.
class HangingObserver : public ThreadObserver {
public:
    explicit HangingObserver(std::shared_ptr<Gate> gate) : gate(std::move(gate)) {}
    const char* GetName() const override { return kServiceName; }
    int OnMessage(uint32_t, ThreadMessage* message) override {
        if (message != nullptr && message->DeliveredRecord() != nullptr) gate->Enter();
        return 0;
    }

private:
    std::shared_ptr<Gate> gate;
};
}  // namespace

TEST(TimedOutStop, LinkThreadLeftRunningKeepsItsReplyQueueAfterTheContextIsGone) {
    auto gate = std::make_shared<Gate>();
    std::weak_ptr<RecordQueue> replies;
    LinkThread* leftRunning = nullptr;
    {
        CommContext context;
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

TEST(TimedOutStop, ExchangeThreadLeftRunningKeepsItsQueues) {
    auto gate = std::make_shared<Gate>();
    HangingObserver observer(gate);
    std::weak_ptr<RecordQueue> requests;
    ExChangeThread* leftRunning = nullptr;
    {
        CommContext context;
        context.StartExchange();
        requests = context.requestQueue;
        leftRunning = context.exchangeThread.get();
        leftRunning->SetStopWait(50ms);
        leftRunning->Attach(&observer);
        context.replyQueue->Put(MessageRecord::ReadRequest(1, 0x0100, 1));
        ASSERT_TRUE(WaitFor([&] { return gate->Entered(); }));
        context.requestQueue->Put(MessageRecord::ReadRequest(1, 0x0101, 1));
    }  // the exchange thread's stop runs out of time during the context's teardown
    ASSERT_FALSE(requests.expired());
    gate->Open();
    ASSERT_TRUE(WaitFor([&] { return !leftRunning->IsRunning(); }));
    leftRunning->Detach(&observer);
    delete leftRunning;
}

TEST(TimedOutStop, BusyQuestionsWhileTheLinkOpensAndClosesNeverReadAFreedThread) {
    CommContext context;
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
