#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "comm/CanThread.h"
#include "comm/LinkErrorHook.h"
#include "platform/CanDriver.h"
#include "tests/support/CanBusProbe.h"
#include "tests/support/TestObservers.h"

namespace {
// A USBCAN2 at 250 kbit/s on the in-process bus, with a probe node beside it, and a CAN link thread that
// the test drives directly or lets run.
class CanThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        CanBackendChoice choice;
        choice.kind = CanBackendChoice::Kind::Virtual;
        SetCanBackendChoice(choice);
        ASSERT_EQ(VCI_OpenDevice(kCanDeviceUsbCan2, 0, 0), 1u);
        CanInitConfig config;
        config.timing0 = 0x01;
        config.timing1 = 0x1C;
        ASSERT_EQ(VCI_InitCAN(kCanDeviceUsbCan2, 0, 0, &config), 1u);
        ASSERT_EQ(VCI_StartCAN(kCanDeviceUsbCan2, 0, 0), 1u);
        cardOpen = true;
    }
    void TearDown() override {
        link.reset();
        VCI_CloseDevice(kCanDeviceUsbCan2, 0);
        SetLinkErrorHandler(nullptr);
    }
    CanThread& Link() {
        if (!link) link = std::make_unique<CanThread>(replies, nullptr, cardOpen, kCanDeviceUsbCan2);
        return *link;
    }
    CanFrame NextSent() {
        CanFrame frame{};
        EXPECT_TRUE(probe.NextFrame(frame));
        return frame;
    }
    MessageRecord NextReply() {
        MessageRecord reply{};
        if (!WaitFor([&] { return replies.Get(reply); })) reply.tag = 0xDEAD;
        return reply;
    }

    std::atomic<bool> cardOpen{false};
    RecordQueue replies{100};
    CanBusProbe probe;
    std::unique_ptr<CanThread> link;
};

void ExpectData(const CanFrame& frame, std::array<uint8_t, 4> data) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(frame.data[i], data[i]) << "byte " << i;
}
}  // namespace

TEST_F(CanThreadTest, WriteRequestFrame) {
    MessageRecord write = MessageRecord::WriteRequest(3, 0x0186, 0x1234);
    ASSERT_EQ(Link().TransmitRequest(write), CanThread::kOk);
    const CanFrame frame = NextSent();
    EXPECT_EQ(frame.identifier, 0x110503FFu);
    EXPECT_EQ(frame.extendedFlag, 1);
    EXPECT_EQ(frame.remoteFlag, 0);
    EXPECT_EQ(frame.dataLength, 4);
    ExpectData(frame, {0x12, 0x34, 0x01, 0x86});
}

TEST_F(CanThreadTest, ReadRequestFrameAsksForOneRegister) {
    ASSERT_EQ(Link().TransmitRequest(MessageRecord::ReadRequest(1, 0x0185, 4)), CanThread::kOk);
    const CanFrame frame = NextSent();
    EXPECT_EQ(frame.identifier, 0x110401FFu);
    EXPECT_EQ(frame.dataLength, 4);
    ExpectData(frame, {0x00, 0x00, 0x01, 0x85});
}

TEST_F(CanThreadTest, WriteWithMoreThanTwoValueBytesIsNotSent) {
    MessageRecord write = MessageRecord::WriteRequest(3, 0x0186, 0x1234);
    write.byteCount = 3;
    EXPECT_EQ(Link().TransmitRequest(write), CanThread::kWriteTooWide);
    EXPECT_TRUE(probe.FramesUntilQuiet(50).empty());
}

TEST_F(CanThreadTest, ReplyFramesBecomeRecords) {
    Link().TransmitRequest(MessageRecord::WriteRequest(1, 0x0186, 7));
    NextSent();
    probe.Send(ReplyFrame(0x11040001, {0x12, 0x34, 0x01, 0x85}));
    probe.Send(ReplyFrame(0x11050002, {0x00, 0x07, 0x01, 0x86}));
    probe.Send(ReplyFrame(0x11FF0001, {0x00, 0x00, 0x00, 0x00}));
    MessageRecord records[5];
    int count = 0;
    ASSERT_TRUE(
        WaitFor([&] { return Link().ReceiveReplies(records, 5, count) == CanThread::kOk && count == 3; }));
    EXPECT_EQ(records[0].function, 3u);
    EXPECT_EQ(records[0].station, 1u);
    EXPECT_EQ(records[0].Address(), 0x0185u);
    EXPECT_EQ(records[0].byteCount, 2);
    EXPECT_EQ(records[0].Value(0), 0x1234);

    EXPECT_EQ(records[1].function, 6u);
    EXPECT_EQ(records[1].station, 2u);
    EXPECT_EQ(records[1].Address(), 0x0186u);
    EXPECT_EQ(records[1].Value(0), 7);

    // The error answer names no address: it takes the one sent last.
    EXPECT_EQ(records[2].function, MessageRecord::kFunctionFailed);
    EXPECT_EQ(records[2].station, 1u);
    EXPECT_EQ(records[2].byteCount, 1);
    EXPECT_EQ(records[2].data[0], 0x86);
    EXPECT_EQ(records[2].Address(), 0x0186u);
}

TEST_F(CanThreadTest, ReceiveResultCodes) {
    MessageRecord records[5];
    int count = 0;
    EXPECT_EQ(Link().ReceiveReplies(records, 6, count), CanThread::kTooManyFrames);
    EXPECT_EQ(Link().ReceiveReplies(records, 5, count), CanThread::kNothingReceived);

    probe.Send(ReplyFrame(0x11040001, {0x00, 0x01, 0x01}));  // a read reply needs four data bytes
    EXPECT_TRUE(
        WaitFor([&] { return Link().ReceiveReplies(records, 5, count) == CanThread::kNothingReceived; }));

    probe.Send(ReplyFrame(0x11070001, {0, 0, 0, 0}));
    int result = 0;
    ASSERT_TRUE(WaitFor(
        [&] { return (result = Link().ReceiveReplies(records, 5, count)) != CanThread::kNothingReceived; }));
    EXPECT_EQ(result, CanThread::kUnknownCommand);

    cardOpen = false;
    EXPECT_EQ(Link().ReceiveReplies(records, 5, count), CanThread::kCardNotOpen);
    EXPECT_EQ(Link().TransmitRequest(MessageRecord::ReadRequest(1, 1, 1)), CanThread::kCardNotOpen);
}

TEST_F(CanThreadTest, ImpossibleStationIsReportedAndNotPosted) {
    std::mutex lock;
    std::vector<std::string> reported;
    SetLinkErrorHandler([&](const std::string& text, const std::string& caption) {
        std::lock_guard guard(lock);
        reported.push_back(caption + "|" + text);
    });
    probe.Send(ReplyFrame(0x110400F8, {0x00, 0x01, 0x01, 0x85}));
    MessageRecord records[5];
    int count = 0;
    int result = 0;
    ASSERT_TRUE(WaitFor(
        [&] { return (result = Link().ReceiveReplies(records, 5, count)) != CanThread::kNothingReceived; }));
    EXPECT_EQ(result, CanThread::kImpossibleStation);
    std::lock_guard guard(lock);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "Err| ERR_MACADDR");
}

TEST_F(CanThreadTest, TwoFramesOfOneReceiveArePostedInArrivalOrder) {
    // Both answers wait on the bus before the request goes out, so the first receive takes them together.
    probe.Send(ReplyFrame(0x11040001, {0x00, 0x0A, 0x01, 0x85}));
    probe.Send(ReplyFrame(0x11040002, {0x00, 0x0B, 0x01, 0x85}));
    Link().Inbox().Put(MessageRecord::ReadRequest(1, 0x0185, 1));
    Link().Start();
    const MessageRecord first = NextReply();
    const MessageRecord second = NextReply();
    EXPECT_EQ(first.station, 1u);
    EXPECT_EQ(first.Value(0), 0x0A);
    EXPECT_EQ(second.station, 2u);
    EXPECT_EQ(second.Value(0), 0x0B);
}

TEST_F(CanThreadTest, SilentBusSendsTwiceAndPostsNothing) {
    Link().SetTimeout(50);
    Link().SetResendCount(1);
    Link().Inbox().Put(MessageRecord::ReadRequest(5, 0x0100, 1));
    Link().Inbox().Put(MessageRecord::ReadRequest(6, 0x0100, 1));
    Link().Start();
    EXPECT_EQ(NextSent().identifier, 0x110405FFu);
    EXPECT_EQ(NextSent().identifier, 0x110405FFu);
    // The link turns to the next request only after giving up on the first; nothing was posted for it.
    EXPECT_EQ(NextSent().identifier, 0x110406FFu);
    MessageRecord reply;
    EXPECT_FALSE(replies.Get(reply));
}
