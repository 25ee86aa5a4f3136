#include <gtest/gtest.h>

#include <vector>

#include "comm/CommContext.h"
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
    context.exchangeThread->Detach(&link);
    context.StopLinks();
    EXPECT_FALSE(context.exchangeThread->IsRunning());
}
