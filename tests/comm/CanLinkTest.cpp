/*
 * Runs the CAN card against a simulated drive, on a virtual bus or behind an slcan adapter, by way
 * of the queues and the exchange thread. A request goes into requestQueue, and its reply arrives
 * in the inbox of the attached observer, where Exchange waits for it. The backend is chosen
 * outside the fixture, so a test selects it before it opens the card. The last tests open and
 * close the card again and again while other threads use the link, and count threads to see that
 * none stays behind.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "comm/LinkStack.h"
#include "comm/RZM_CanlinkCard.h"
#include "platform/CanDriver.h"
#include "sim/CanBusServer.h"
#include "sim/PlainRegisterMap.h"
#include "tests/support/SlcanLine.h"
#include "tests/support/TestObservers.h"

namespace {
// Linux lists the threads of a process as entries of /proc/self/task; the names starting with a
// dot are the folder itself and its parent. The result is 0 if the folder cannot be opened.
int ThreadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(dir);
    }
    return count;
}

// A failed ASSERT_TRUE leaves this helper but not the test that called it: the failure is
// recorded, the previous backend stays chosen and the test goes on.
void UseBackend(const std::string& text) {
    CanBackendChoice choice;
    std::string error;
    ASSERT_TRUE(CanBackendChoice::Parse(text, choice, error)) << error;
    SetCanBackendChoice(choice);
}

// The application's road over the CAN link: context with queues and exchange thread, the CAN card, and a
// service-side observer that collects replies.
class CanLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        context.StartExchange();
        context.exchangeThread->Attach(&layer);
        context.linkType = CommParts::kCanLink;
    }
    void TearDown() override {
        // The observer is declared after context and so is destroyed before it. It is detached
        // here so that the exchange thread does not keep a pointer to an object that is gone.
        context.exchangeThread->Detach(&layer);
        context.StopLinks();
    }
    MessageRecord Exchange(const MessageRecord& request) {
        context.requestQueue->Put(request);
        MessageRecord reply{};
        // The condition itself takes the reply out of the inbox. If the wait runs out, the record
        // goes back marked with tag 0xDEAD, so a lost reply does not hang the test.
        if (!WaitFor([&] { return layer.Inbox().Get(reply); })) reply.tag = 0xDEAD;
        return reply;
    }

    void CycleWhileRequestsFlow(int rounds, const std::function<int()>& answered);

    LinkStack context;
    RecordingObserver layer{ThreadObserver::kServiceName};
    SimulatedDrive drive{{1, 2}, std::make_unique<PlainRegisterMap>(0, 30000)};
};
}  // namespace

TEST_F(CanLinkTest, ReadsAndWritesTheSimulatedDriveOnTheVirtualBus) {
    UseBackend("virtual");
    CanBusServer server(drive, 250'000);
    server.Start();
    RZM_CanlinkCard& card = *context.canCard;
    card.SetAdapter(CanBitTiming::kUsbCan2);
    card.SetBaudRateK(250);
    ASSERT_TRUE(card.Open()) << CanDriverMessage();
    EXPECT_EQ(&context.ActiveDevice(), &card);
    EXPECT_EQ(card.GetDeviceType(), 4);

    // The value is written and then read back by a second request, which shows that the drive
    // stored it and did not merely echo it.
    MessageRecord reply = Exchange(MessageRecord::WriteRequest(2, 0x0200, 1234));
    ASSERT_EQ(reply.function, 6u);
    EXPECT_EQ(reply.station, 2u);
    EXPECT_EQ(reply.Address(), 0x0200u);
    EXPECT_EQ(reply.Value(0), 1234);
    reply = Exchange(MessageRecord::ReadRequest(2, 0x0200, 1));
    ASSERT_EQ(reply.function, 3u);
    EXPECT_EQ(reply.Value(0), 1234);
    EXPECT_EQ(reply.byteCount, 2);

    // A value the drive refuses comes back as the error answer.
    reply = Exchange(MessageRecord::WriteRequest(1, 0x0200, 40000));
    EXPECT_EQ(reply.function, MessageRecord::kFunctionFailed);
    // 0x86 is the write function 6 with the top bit set, the Modbus way to mark a refusal. The
    // value 40000 is above the 30000 given to the register map.
    EXPECT_EQ(reply.data[0], 0x86);
    EXPECT_EQ(reply.Address(), 0x0200u);

    EXPECT_TRUE(card.Close());
    EXPECT_FALSE(card.IsOpen());
    // With nothing left to close, Close returns false.
    EXPECT_FALSE(card.Close());
}

TEST_F(CanLinkTest, TwoChannelAdapterRunsAtTheRateOfItsReference) {
    UseBackend("virtual");
    CanBusServer server(drive, 250'000);  // hears only an adapter at 250 kbit/s
    server.Start();
    context.canCard->SetAdapter(CanBitTiming::kUsbCan2EU);
    context.canCard->SetBaudRateK(250);
    ASSERT_TRUE(context.canCard->Open()) << CanDriverMessage();
    EXPECT_EQ(context.canCard->GetDeviceType(), 21);
    // Nothing was written to this register before: it starts out holding its own address, so the
    // value shows which register answered.
    EXPECT_EQ(Exchange(MessageRecord::ReadRequest(1, 0x0010, 1)).Value(0), 0x0010);
}

TEST_F(CanLinkTest, AdapterAtAnotherRateHearsNothing) {
    UseBackend("virtual");
    CanBusServer server(drive, 500'000);
    server.Start();
    // A short timeout keeps the test quick, as both requests have to run out of time.
    context.timing.communicationTimeout = 50;
    context.canCard->SetBaudRateK(250);
    ASSERT_TRUE(context.canCard->Open());
    context.requestQueue->Put(MessageRecord::ReadRequest(1, 0x0010, 1));
    // Two sends and no answer: the link is idle again when it takes the next request.
    context.requestQueue->Put(MessageRecord::WriteRequest(1, 0x0010, 5));
    ASSERT_TRUE(WaitFor([&] { return !context.canCard->IsBusy(); }));
    MessageRecord reply;
    EXPECT_FALSE(layer.Inbox().Get(reply));
    EXPECT_EQ(server.RequestsAnswered(), 0);
}

TEST_F(CanLinkTest, ReadsAndWritesThroughAnSlcanAdapter) {
    SlcanLine line;
    UseBackend("slcan:" + line.Path());
    context.canCard->SetAdapter(CanBitTiming::kUsbCan1);
    context.canCard->SetBaudRateK(80);
    ASSERT_TRUE(context.canCard->Open()) << CanDriverMessage();
    EXPECT_EQ(Exchange(MessageRecord::WriteRequest(1, 0x0185, 100)).function, 6u);
    const MessageRecord reply = Exchange(MessageRecord::ReadRequest(1, 0x0185, 1));
    ASSERT_EQ(reply.function, 3u);
    EXPECT_EQ(reply.Value(0), 100);
    const std::vector<std::string> commands = line.server.Commands();
    // The s command carries the timing bytes as hex digits, and 83FF is the pair that CanBitTiming
    // gives for 80 kbit/s.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "s83FF"), commands.end());
}

TEST_F(CanLinkTest, FailedOpenLeavesTheCardClosedAndTheAdapterFree) {
    UseBackend("slcan:/nonexistent/tty");
    EXPECT_FALSE(context.canCard->Open());
    EXPECT_FALSE(context.canCard->IsOpen());
    // A card that is not open counts as busy, so IsBusy alone does not mean that a request is
    // under way.
    EXPECT_TRUE(context.canCard->IsBusy());
    EXPECT_EQ(context.canCard->GetLink(), nullptr);
    UseBackend("virtual");
    context.canCard->SetBaudRateK(33);  // no timing for this rate
    EXPECT_FALSE(context.canCard->Open());
    context.canCard->SetBaudRateK(250);
    EXPECT_TRUE(context.canCard->Open());  // the failed attempt released the adapter
}

TEST_F(CanLinkTest, SettersReachTheOpenLink) {
    UseBackend("virtual");
    ASSERT_TRUE(context.canCard->Open());
    context.canCard->SetTimeout(20);
    context.canCard->SetResendCount(0);
    EXPECT_EQ(context.timing.communicationTimeout, 20);
    // The shared setting keeps the 20 that was asked for, but the open link raises it to 50, and a
    // resend count of 0 to 1. The two can therefore differ.
    EXPECT_EQ(context.canCard->GetLink()->GetTimeout(), 50);
    EXPECT_EQ(context.canCard->GetLink()->GetResendCount(), 1);
}

// Opens and closes the card rounds times while a producer floods the request queue and a monitor-like
// thread asks whether the link is busy; each round waits for one answer before closing.
void CanLinkTest::CycleWhileRequestsFlow(int rounds, const std::function<int()>& answered) {
    // Counted before the two helper threads start. They are joined before the final count, so a
    // difference then comes from opening and closing the card.
    const int threadsBefore = ThreadCount();
    std::atomic<bool> producing{true};
    std::thread producer([&] {
        uint32_t address = 0;
        while (producing) {
            // The addresses wrap round at 0x100, which keeps the endless reads within registers 0
            // to 0xFF.
            context.requestQueue->Put(MessageRecord::ReadRequest(1, address++ % 0x100, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::atomic<bool> polling{true};
    std::thread monitor([&] {
        while (polling) {
            {
                // The lock covers the one call to the active device and is released before the
                // sleep, so polling does not hold up other users of the lock.
                std::lock_guard guard(context.monitorLock);
                context.ActiveDevice().IsBusy();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int round = 0; round < rounds; ++round) {
        ASSERT_TRUE(context.canCard->Open()) << CanDriverMessage();
        // Taken anew after each Open, so answers from earlier rounds do not satisfy the wait, and
        // the card is closed while requests are still coming in.
        const int before = answered();
        ASSERT_TRUE(WaitFor([&] { return answered() > before; }));
        ASSERT_TRUE(context.canCard->Close());
    }
    producing = false;
    polling = false;
    producer.join();
    monitor.join();
    // A thread can stay listed under /proc for a moment after it has ended, so the count is polled
    // instead of compared once.
    EXPECT_TRUE(WaitFor([&] { return ThreadCount() == threadsBefore; }));
}

TEST_F(CanLinkTest, OpeningAndClosingOnTheVirtualBusWhileRequestsFlowLeavesNoThreadBehind) {
    UseBackend("virtual");
    CanBusServer server(drive);
    server.Start();
    CycleWhileRequestsFlow(15, [&] { return server.RequestsAnswered(); });
}

TEST_F(CanLinkTest, OpeningAndClosingAnSlcanAdapterWhileRequestsFlowLeavesNoThreadBehind) {
    SlcanLine line;
    UseBackend("slcan:" + line.Path());
    // Here the answers are counted by the simulated adapter at the far end of the line, as no
    // CanBusServer takes part.
    CycleWhileRequestsFlow(8, [&] { return line.server.FramesAnswered(); });
}
