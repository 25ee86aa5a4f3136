#pragma once

#include <gtest/gtest.h>

#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "tests/support/TestObservers.h"

// The application's road for one serial link: the context with its queues and exchange thread, the
// RS-485 card on a port the test serves, and a service-side observer that collects the replies. The
// link takes the context's timing when it opens; a test changes context.timing before OpenLink.
class SerialLinkFixture : public ::testing::Test {
protected:
    explicit SerialLinkFixture(int port) : port(port) {}

    void OpenLink() {
        context.StartExchange();
        context.exchangeThread->Attach(&layer);
        context.serialCard->SetPort(port);
        context.serialCard->SetBaudRate(115200);
        ASSERT_TRUE(context.serialCard->Open());
    }
    void TearDown() override {
        context.exchangeThread->Detach(&layer);
        context.StopLinks();
    }
    // The next reply record, or a record with tag 0xDEAD when none came in time.
    MessageRecord NextReply(int limitMs = kEffectWaitMs) {
        MessageRecord reply{};
        if (!WaitFor([&] { return layer.Inbox().Get(reply); }, limitMs)) reply.tag = 0xDEAD;
        return reply;
    }

    LinkStack context;
    RecordingObserver layer{ThreadObserver::kServiceName};

private:
    const int port;
};
