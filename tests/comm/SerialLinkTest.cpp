#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>

#include "comm/SerialPortThread.h"
#include "platform/SerialDriver.h"
#include "tests/support/SerialLinkFixture.h"
#include "tests/support/SimulatedLine.h"

namespace {
constexpr int kPort = 9;

class SerialLinkTest : public SerialLinkFixture {
protected:
    SerialLinkTest() : SerialLinkFixture(kPort) {}
};
}  // namespace

TEST_F(SerialLinkTest, ValidAnswerProducesOneReplyAndNoResend) {
    SimulatedLine line(kPort);
    OpenLink();
    context.requestQueue->Put(MessageRecord::ReadRequest(1, 0x0102, 3));
    const MessageRecord reply = NextReply();
    ASSERT_EQ(reply.function, 3u);
    EXPECT_EQ(reply.station, 1u);
    EXPECT_EQ(reply.Address(), 0x0102u);
    // Three registers of two bytes make 6. In this range the simulated drive answers a register
    // with its own address, so the third value is 0x0104.
    EXPECT_EQ(reply.byteCount, 6);
    EXPECT_EQ(reply.Value(0), 0x0102);
    EXPECT_EQ(reply.Value(2), 0x0104);
    EXPECT_EQ(line.Requests().size(), 1u);
}

TEST_F(SerialLinkTest, WriteThenReadRoundTripsTheValue) {
    SimulatedLine line(kPort);
    OpenLink();
    context.requestQueue->Put(MessageRecord::WriteRequest(2, 0x0200, 1234));
    MessageRecord reply = NextReply();
    ASSERT_EQ(reply.function, 6u);
    EXPECT_EQ(reply.Value(0), 1234);
    context.requestQueue->Put(MessageRecord::ReadRequest(2, 0x0200, 1));
    reply = NextReply();
    ASSERT_EQ(reply.function, 3u);
    EXPECT_EQ(reply.Value(0), 1234);
}

TEST_F(SerialLinkTest, ExceptionRepliesReachTheLayers) {
    SimulatedLine line(kPort);
    OpenLink();
    context.requestQueue->Put(MessageRecord::ReadRequest(1, 0x3000, 1));
    MessageRecord reply = NextReply();
    // A Modbus exception answers with the request's function plus 0x80, so read 3 becomes 0x83 and
    // write 6 becomes 0x86. The first data byte then holds the exception code, and the address is
    // still the one that was asked for.
    EXPECT_EQ(reply.function, 0x83u);
    EXPECT_EQ(reply.data[0], 2);
    EXPECT_EQ(reply.Address(), 0x3000u);
    context.requestQueue->Put(MessageRecord::WriteRequest(1, 0x0100, 40000));
    reply = NextReply();
    EXPECT_EQ(reply.function, 0x86u);
    EXPECT_EQ(reply.data[0], 3);
}

TEST_F(SerialLinkTest, SilentDriveGetsExactlyTwoFramesThenTheNoAnswerRecord) {
    SimFaults silent;
    silent.silent = true;
    SimulatedLine line(kPort, silent);
    OpenLink();
    context.requestQueue->Put(MessageRecord::ReadRequest(1, 0x0102, 1));
    const MessageRecord reply = NextReply();
    EXPECT_TRUE(reply.IsFailure());
    // The no-answer record has a fixed shape: one item, one byte, value 1. It is posted once,
    // after the resend has also timed out.
    EXPECT_EQ(reply.count, 1);
    EXPECT_EQ(reply.byteCount, 1);
    EXPECT_EQ(reply.data[0], 1);
    const auto requests = line.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // A resend repeats the first frame byte for byte.
    EXPECT_EQ(requests[0].bytes, requests[1].bytes);
    // Stamped when the simulator got round to each frame, so allow for its scheduling.
    EXPECT_GE(requests[1].at - requests[0].at, std::chrono::milliseconds(70)) << "resent before the timeout";
}

TEST_F(SerialLinkTest, CorruptedAnswerThenSilenceEndsWithTheNoAnswerRecord) {
    SimFaults corrupt;
    corrupt.badCrcEvery = 1;
    SimulatedLine line(kPort, corrupt, [](int, SimulatedDrive& drive) {
        SimFaults silent;
        silent.silent = true;
        drive.SetFaults(silent);
    });
    OpenLink();
    context.requestQueue->Put(MessageRecord::ReadRequest(1, 0x0102, 1));
    EXPECT_TRUE(NextReply().IsFailure());
    // The spoiled exchange is asked again, sent and resent. A silent line reads what it is sent in its
    // own time.
    EXPECT_TRUE(WaitFor([&] { return line.Requests().size() == 3u; })) << line.Requests().size();
}

TEST_F(SerialLinkTest, CorruptedAnswerIsRecoveredByTheResend) {
    SimFaults corrupt;
    corrupt.badCrcEvery = 1;
    // Here the hook clears the faults instead, so the resend gets a valid answer and the caller
    // sees a normal reply with no trace of the first failure.
    SimulatedLine line(kPort, corrupt, [](int, SimulatedDrive& drive) { drive.SetFaults({}); });
    OpenLink();
    context.requestQueue->Put(MessageRecord::ReadRequest(1, 0x0105, 1));
    const MessageRecord reply = NextReply();
    ASSERT_EQ(reply.function, 3u);
    EXPECT_EQ(reply.Value(0), 0x0105);
    EXPECT_EQ(line.Requests().size(), 2u);
}

TEST_F(SerialLinkTest, AnswerFromImpossibleStationIsReportedOnceAndTheRequestEndsUnreliable) {
    std::atomic<int> reports{0};
    context.SetLinkErrorSink([&](const std::string& text, const std::string& caption) {
        if (text == "ERR_MACADDR" && caption == "Err") ++reports;
    });
    SimFaults station248;
    station248.answerFromStation248 = true;
    SimulatedLine line(kPort, station248);
    // Room for a slow simulator (sanitizers, a loaded machine) to answer both sends within the timeout.
    context.timing.communicationTimeout = 400;
    OpenLink();
    context.requestQueue->Put(MessageRecord::ReadRequest(1, 0x0102, 1));
    // Each such frame spoils the exchange; the request ends unreliable, and the user is told once.
    const MessageRecord reply = NextReply();
    ASSERT_TRUE(reply.IsUnreliable());
    EXPECT_EQ(reply.Anomaly(), LineAnomaly::SpoiledFrame);
    EXPECT_EQ(reply.Address(), 0x0102u);
    EXPECT_EQ(reports.load(), 1);
}

TEST_F(SerialLinkTest, CloseWhileAwaitingPostsNothingForThePendingRequest) {
    SimFaults silent;
    silent.silent = true;
    SimulatedLine line(kPort, silent);
    OpenLink();
    context.requestQueue->Put(MessageRecord::ReadRequest(1, 0x0102, 1));
    // Wait until the frame has reached the line, so that Close lands while the link is waiting for
    // the answer and not before the send.
    ASSERT_TRUE(WaitFor([&] { return line.Requests().size() == 1; }));
    ASSERT_TRUE(context.serialCard->Close());
    EXPECT_FALSE(context.serialCard->IsOpen());
    EXPECT_EQ(context.serialCard->GetLink(), nullptr);
    // Longer than the no-answer record would have taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    MessageRecord reply{};
    EXPECT_FALSE(layer.Inbox().Get(reply));
    EXPECT_EQ(line.Requests().size(), 1u);
}

TEST_F(SerialLinkTest, TimeoutChangedWhileOpenReachesContextAndClampedLink) {
    SimulatedLine line(kPort);
    OpenLink();
    context.serialCard->SetTimeout(20);
    context.serialCard->SetResendCount(0);
    // The context keeps the values as given, 20 and 0, while the running link raises them to its
    // own minimums of 50 and 1. Code that reads the timing back from the context therefore may not
    // see what the link uses.
    EXPECT_EQ(context.timing.communicationTimeout, 20);
    EXPECT_EQ(context.timing.resendCount, 0);
    ASSERT_NE(context.serialCard->GetLink(), nullptr);
    EXPECT_EQ(context.serialCard->GetLink()->GetTimeout(), 50);
    EXPECT_EQ(context.serialCard->GetLink()->GetResendCount(), 1);
}

TEST_F(SerialLinkTest, RepeatedOpenAndCloseWhileRequestsFlowLeavesNoThreadBehind) {
    SimulatedLine line(kPort);
    context.StartExchange();
    context.exchangeThread->Attach(&layer);
    context.serialCard->SetPort(kPort);
    context.serialCard->SetBaudRate(115200);
    for (int round = 0; round < 15; ++round) {
        ASSERT_TRUE(context.serialCard->Open());
        EXPECT_FALSE(context.serialCard->Open()) << "a second open of an open card must fail";
        for (int i = 0; i < 20; ++i) context.requestQueue->Put(MessageRecord::ReadRequest(1, 0x0100 + i, 1));
        // Close follows as soon as the inbox holds a reply, without waiting for the rest of the
        // twenty requests, so the link is shut down with traffic under way.
        EXPECT_TRUE(WaitFor([&] { return layer.Inbox().HasData(); }));
        ASSERT_TRUE(context.serialCard->Close());
        EXPECT_FALSE(context.serialCard->Close());
        EXPECT_TRUE(context.serialCard->IsBusy()) << "no link thread means busy";
    }
}

// Pairs each value given to the link with the value it must report back.
struct ClampCase {
    int timeoutIn, timeoutStored, resendIn, resendStored;
};

class LinkThreadClamping : public ::testing::TestWithParam<ClampCase> {};

TEST_P(LinkThreadClamping, StoresClampedValues) {
    SerialPortThread link(std::make_shared<RecordQueue>(10), nullptr);
    link.SetTimeout(GetParam().timeoutIn);
    link.SetResendCount(GetParam().resendIn);
    EXPECT_EQ(link.GetTimeout(), GetParam().timeoutStored);
    EXPECT_EQ(link.GetResendCount(), GetParam().resendStored);
}

// The cases sit on both sides of each limit: 30 is raised to 50, 50 and 51 stay, and resend counts
// of 0 and -3 both become 1. No upper limit is exercised.
INSTANTIATE_TEST_SUITE_P(Values, LinkThreadClamping,
                         ::testing::Values(ClampCase{30, 50, 0, 1}, ClampCase{50, 50, -3, 1},
                                           ClampCase{51, 51, 1, 1}, ClampCase{500, 500, 3, 3}),
                         [](const auto& info) {
                             const std::string timeout = std::to_string(info.param.timeoutIn);
                             const int resend = info.param.resendIn;
                             // Test names may not contain a minus sign, so it is spelled out: a
                             // timeout of 50 with -3 resends becomes Timeout50ResendMinus3.
                             return "Timeout" + timeout + "Resend" + (resend < 0 ? "Minus" : "") +
                                    std::to_string(std::abs(resend));
                         });

TEST(SerialPortThread, PortOutsideOneToTenIsIgnored) {
    SerialPortThread link(std::make_shared<RecordQueue>(10), nullptr);
    link.SetPort(4);
    // An out-of-range port is ignored, not clamped like the timeout: 11 does not become 10, and
    // the earlier 4 stays.
    link.SetPort(11);
    link.SetPort(0);
    EXPECT_EQ(link.GetPort(), 4);
}

TEST(SerialPortThread, WriteWithThreeValueBytesSendsNothing) {
    SerialPortThread link(std::make_shared<RecordQueue>(10), nullptr);
    MessageRecord request = MessageRecord::WriteRequest(1, 0x0102, 7);
    // A write record normally carries 2 value bytes, one register; 3 cannot be whole registers. No
    // device has been opened for this link.
    request.byteCount = 3;
    EXPECT_EQ(link.TransmitRequest(request), 7);
}

TEST(ListSerialPorts, ListingTwiceNamesEachPortOnce) {
    SerialPortMap::Instance().SetPortPath(10, "/dev/drivedesk-test-port");
    // The list starts with an old entry to show that the call replaces its contents and does not
    // append to them.
    std::vector<std::string> first{"stale entry"};
    ASSERT_TRUE(ListSerialPorts(first));
    std::vector<std::string> second;
    ListSerialPorts(second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::count(first.begin(), first.end(), "COM10 (/dev/drivedesk-test-port)"), 1);
    EXPECT_EQ(std::count(first.begin(), first.end(), "stale entry"), 0);
}

namespace {
// A serial link thread on the simulated line and the reply queue it posts to; configure runs before the
// thread starts.
struct SerialLinkOnLine {
    SerialLinkOnLine(SimulatedLine& line, const std::function<void(SerialPortThread&)>& configure)
        : line(line) {
        // The device has to be open and the port and settings in place before Start, because the
        // thread may use them at once.
        EXPECT_EQ(QSX_OpenDevice(kPort, 115200, 'N', 8, 1), 1);
        link.SetPort(kPort);
        configure(link);
        link.Start();
    }
    ~SerialLinkOnLine() {
        // The link is finished before its device is closed, so the thread does not go on using a
        // closed port.
        link.Finish();
        QSX_CloseDevice(kPort);
    }
    void Deliver(const MessageRecord& request) {
        MessageRecord copy = request;
        // The message points at a local copy that dies when Deliver returns, so OnMessage has to
        // take the record over during the call.
        ThreadMessage message{&copy, sizeof copy, ThreadMessage::kDeliver};
        link.OnMessage(0, &message);
    }
    SimulatedLine& line;
    // Members are initialised in the order they are declared: the queue must exist before the
    // reference to it and before the link that receives it. Destruction runs the other way, so the
    // link goes first.
    std::shared_ptr<RecordQueue> replyQueue = std::make_shared<RecordQueue>(10);
    RecordQueue& replies = *replyQueue;
    SerialPortThread link{replyQueue, nullptr};
};

// A wait that could only end by being woken, so every step the link takes shows an event, never a cycle
// running out.
void WakesOnlyOnEvents(SerialPortThread& link) {
    link.SetLongestWait(std::chrono::hours(1));
}
}  // namespace

TEST(SerialPortThread, RequestWakesTheIdleLinkAndTheAnswerBytesWakeItAgain) {
    SimulatedLine line(kPort);
    SerialLinkOnLine w(line, WakesOnlyOnEvents);
    ASSERT_TRUE(WaitFor([&] { return w.link.IsWaiting(); }));
    w.Deliver(MessageRecord::ReadRequest(1, 0x0120, 1));
    MessageRecord reply{};
    ASSERT_TRUE(WaitFor([&] { return w.replies.Get(reply); }));
    EXPECT_EQ(reply.function, 3u);
    EXPECT_EQ(reply.Value(0), 0x0120);
    // The request was sent on its record's arrival; the answer, held until the line stayed quiet for the
    // hold window, went on when that window ran out, not on a cycle that happened to pass.
    EXPECT_EQ(w.line.Requests().size(), 1u);
    EXPECT_EQ(w.link.LastWakeReasons() & WakeEvent::kDescriptor, 0u);
}

TEST(SerialPortThread, AwaitingAnAnswerOnASilentLineWakesOnlyWhenEachTimeoutIsDue) {
    SimFaults silent;
    silent.silent = true;
    SimulatedLine line(kPort, silent);
    SerialLinkOnLine w(line, [](SerialPortThread& link) {
        link.SetTimeout(200);
        link.SetResendCount(1);
    });
    ASSERT_TRUE(WaitFor([&] { return w.link.IsWaiting(); }));
    // Taken before the delivery, so that the difference counts just the waits ended by this
    // exchange.
    const uint64_t before = w.link.WaitsEnded();
    w.Deliver(MessageRecord::ReadRequest(1, 0x0120, 1));
    MessageRecord reply{};
    ASSERT_TRUE(WaitFor([&] { return w.replies.Get(reply); }));
    EXPECT_TRUE(reply.IsFailure());
    // A silent line reads what it is sent in its own time.
    EXPECT_TRUE(WaitFor([&] { return line.Requests().size() == 2u; })) << line.Requests().size();
    // The wait for the request, one wait for each send's timeout, and perhaps a wait that a reason left
    // pending ended at once; looking every 10 ms cycle instead would take some forty.
    EXPECT_LE(w.link.WaitsEnded() - before, 5u);
}

TEST(SerialPortThread, QuitEndsTheLinkWhileItWaitsForAnAnswer) {
    SimFaults silent;
    silent.silent = true;
    SimulatedLine line(kPort, silent);
    SerialLinkOnLine w(line, WakesOnlyOnEvents);
    w.Deliver(MessageRecord::ReadRequest(1, 0x0120, 1));
    // Both conditions are needed: the frame on the line proves that the request was sent, and
    // IsWaiting proves that the link has gone back to sleep.
    ASSERT_TRUE(WaitFor([&] { return w.line.Requests().size() == 1 && w.link.IsWaiting(); }));
    // Quit carries no record, hence the null pointer and zero size.
    ThreadMessage quit{nullptr, 0, ThreadMessage::kQuit};
    w.link.OnMessage(0, &quit);
    ASSERT_TRUE(WaitFor([&] { return w.link.HasExited(); }));
    // Quit ended the wait. A record reason still pending from before the link first slept may come
    // with it: it does not end a wait for an answer, but is not dropped either.
    EXPECT_EQ(w.link.LastWakeReasons() & ~WakeEvent::kRecord, WakeEvent::kQuit);
    EXPECT_EQ(w.link.Stop(), 0);
    // A request cut short by quit leaves no reply, not even the no-answer record.
    EXPECT_FALSE(w.replies.HasData());
}
