/*
 * Checks both ways the exchange thread of a CommContext can end: stopped in order after delivering
 * its records, or still held up in an observer when the context is torn down.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "comm/CommContext.h"
#include "tests/support/Gate.h"
#include "tests/support/TestObservers.h"

TEST(CommContext, StartedExchangeDeliversAndStopLinksEndsIt) {
    CommContext context;
    context.StartExchange();
    RecordingObserver link(ThreadObserver::kLinkName);
    context.exchangeThread->Attach(&link);
    for (uint32_t i = 0; i < 5; ++i) context.requestQueue->Put(Tagged(i));
    std::vector<uint32_t> got;
    ASSERT_TRUE(WaitFor([&] {
        for (uint32_t t : link.TakeTags()) got.push_back(t);
        return got.size() == 5;
    }));
    EXPECT_EQ(got, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    // The observer is declared after the context and so is destroyed first; it must be detached
    // before that.
    context.exchangeThread->Detach(&link);
    context.StopLinks();
    EXPECT_FALSE(context.exchangeThread->IsRunning());
}

TEST(CommContext, ExchangeThreadLeftRunningAfterTeardownKeepsItsQueues) {
    auto gate = std::make_shared<Gate>();
    HangingObserver observer(gate);
    // A weak pointer does not keep the queue alive, so after the teardown it shows whether
    // something else still holds it.
    std::weak_ptr<RecordQueue> requests;
    ExChangeThread* leftRunning = nullptr;
    {
        CommContext context;
        context.StartExchange();
        requests = context.requestQueue;
        leftRunning = context.exchangeThread.get();
        leftRunning->SetStopWait(std::chrono::milliseconds(50));
        leftRunning->Attach(&observer);
        context.replyQueue->Put(MessageRecord::ReadRequest(1, 0x0100, 1));
        ASSERT_TRUE(WaitFor([&] { return gate->Entered(); }));
        context.requestQueue->Put(MessageRecord::ReadRequest(1, 0x0101, 1));
    }  // the exchange thread's stop runs out of time during the context's teardown
    ASSERT_FALSE(requests.expired());
    gate->Open();
    ASSERT_TRUE(WaitFor([&] { return !leftRunning->IsRunning(); }));
    leftRunning->Detach(&observer);
    // The context no longer owns the thread it could not stop, so the test deletes it, but only
    // after it has ended.
    delete leftRunning;
}
