/*
 * Runs a CAN link against a virtual USBCAN2 card and checks the frames it puts on the bus and the
 * records it makes of the frames that come back. The fixture opens the card before each test,
 * Link() builds the link on first use, and the probe plays the drive: NextSent() takes what the
 * link sent and probe.Send() supplies an answer. Some tests call TransmitRequest and
 * ReceiveReplies directly; others start the thread and go through its inbox and the reply queue. A
 * request has to be sent before its answer, because the link checks an answer against the request
 * sent last.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "comm/CanThread.h"
#include "platform/CanDriver.h"
#include "tests/support/CanBusProbe.h"
#include "tests/support/TestObservers.h"

namespace {
// A USBCAN2 at 250 kbit/s on the in-process bus, with a probe node beside it, and a CAN link thread that
// the test drives directly or lets run.
class CanThreadTest : public ::testing::Test {
protected:
    // The backend is chosen before the first driver call, then the device is opened, initialised
    // and started in that order. A failed ASSERT leaves SetUp early, so cardOpen turns true only
    // once the card is running.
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
        // The link, and with it a thread that may have been started, must go before the device it
        // uses is closed.
        link.reset();
        VCI_CloseDevice(kCanDeviceUsbCan2, 0);
    }
    // Creation waits for the first call so that a test can set errorSink or put frames on the bus
    // beforehand. An errorSink assigned after that call has no effect on the link.
    CanThread& Link() {
        if (!link)
            link =
                std::make_unique<CanThread>(replyQueue, nullptr, errorSink, cardOpenFlag, kCanDeviceUsbCan2);
        return *link;
    }
    // Takes the frame out of the probe, so the next call returns the one after it. If no frame
    // comes, the failure is recorded but the test goes on with a zeroed frame.
    CanFrame NextSent() {
        CanFrame frame{};
        EXPECT_TRUE(probe.NextFrame(frame));
        return frame;
    }
    // Polls the reply queue, which only a started link fills. A timeout records no failure here;
    // it marks the record with tag 0xDEAD and leaves it to the caller's checks to notice.
    MessageRecord NextReply() {
        MessageRecord reply{};
        if (!WaitFor([&] { return replies.Get(reply); })) reply.tag = 0xDEAD;
        return reply;
    }

    LinkErrorSink errorSink;  // the link copies it when it is created
    std::shared_ptr<std::atomic<bool>> cardOpenFlag = std::make_shared<std::atomic<bool>>(false);
    // The link holds the same flag, so a test that clears cardOpen changes what the link sees. The
    // reference has to be declared after the pointer it is initialised from.
    std::atomic<bool>& cardOpen = *cardOpenFlag;
    std::shared_ptr<RecordQueue> replyQueue = std::make_shared<RecordQueue>(100);
    RecordQueue& replies = *replyQueue;
    CanBusProbe probe;
    std::unique_ptr<CanThread> link;
};

// Compares the data bytes only; the caller checks dataLength itself.
void ExpectData(const CanFrame& frame, std::array<uint8_t, 4> data) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(frame.data[i], data[i]) << "byte " << i;
}
}  // namespace

TEST_F(CanThreadTest, WriteRequestFrame) {
    MessageRecord write = MessageRecord::WriteRequest(3, 0x0186, 0x1234);
    ASSERT_EQ(Link().TransmitRequest(write), CanThread::kOk);
    const CanFrame frame = NextSent();
    // In 0x110503FF, 0x11 is the protocol tag, 05 the write command and 03 the station addressed.
    // Answers carry their station in the lowest byte instead, as in 0x11050002 for station 2.
    EXPECT_EQ(frame.identifier, 0x110503FFu);
    EXPECT_EQ(frame.extendedFlag, 1);
    EXPECT_EQ(frame.remoteFlag, 0);
    EXPECT_EQ(frame.dataLength, 4);
    // The value comes first and the register second, both high byte first: 0x1234, then 0x0186.
    ExpectData(frame, {0x12, 0x34, 0x01, 0x86});
}

TEST_F(CanThreadTest, ReadRequestFrameAsksForOneRegister) {
    // Four registers are asked for, but the frame holds only the address 0x0185 behind two zero
    // bytes, so the count never reaches the bus.
    ASSERT_EQ(Link().TransmitRequest(MessageRecord::ReadRequest(1, 0x0185, 4)), CanThread::kOk);
    const CanFrame frame = NextSent();
    EXPECT_EQ(frame.identifier, 0x110401FFu);
    EXPECT_EQ(frame.dataLength, 4);
    ExpectData(frame, {0x00, 0x00, 0x01, 0x85});
}

TEST_F(CanThreadTest, WriteWithMoreThanTwoValueBytesIsNotSent) {
    MessageRecord write = MessageRecord::WriteRequest(3, 0x0186, 0x1234);
    // A write frame has two bytes for the value, so a third cannot be carried. The request must be
    // refused as a whole, not cut short, which is why the bus is checked as well as the result
    // code.
    write.byteCount = 3;
    EXPECT_EQ(Link().TransmitRequest(write), CanThread::kWriteTooWide);
    EXPECT_TRUE(probe.FramesUntilQuiet(50).empty());
}

TEST_F(CanThreadTest, ReplyFramesBecomeRecords) {
    Link().TransmitRequest(MessageRecord::ReadRequest(1, 0x0185, 1));
    NextSent();
    probe.Send(ReplyFrame(0x11040001, {0x12, 0x34, 0x01, 0x85}));
    MessageRecord records[5];
    int count = 0;
    // The frame may take a moment to arrive, and until then ReceiveReplies reports
    // kNothingReceived, so the call is repeated until it succeeds.
    ASSERT_TRUE(WaitFor([&] { return Link().ReceiveReplies(records, 5, count) == CanThread::kOk; }));
    ASSERT_EQ(count, 1);
    // The command in the identifier is turned into a function number: 04 becomes 3 here, and 05
    // becomes 6 below. The data bytes 12 34 01 85 split into value 0x1234 and address 0x0185.
    EXPECT_EQ(records[0].function, 3u);
    EXPECT_EQ(records[0].station, 1u);
    EXPECT_EQ(records[0].Address(), 0x0185u);
    EXPECT_EQ(records[0].byteCount, 2);
    EXPECT_EQ(records[0].Value(0), 0x1234);

    Link().TransmitRequest(MessageRecord::WriteRequest(2, 0x0186, 7));
    NextSent();
    probe.Send(ReplyFrame(0x11050002, {0x00, 0x07, 0x01, 0x86}));
    ASSERT_TRUE(WaitFor([&] { return Link().ReceiveReplies(records, 5, count) == CanThread::kOk; }));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(records[0].function, 6u);
    EXPECT_EQ(records[0].station, 2u);
    EXPECT_EQ(records[0].Address(), 0x0186u);
    EXPECT_EQ(records[0].Value(0), 7);

    // The error answer names no address: it takes the one sent last.
    Link().TransmitRequest(MessageRecord::WriteRequest(1, 0x0186, 7));
    NextSent();
    probe.Send(ReplyFrame(0x11FF0001, {0x00, 0x00, 0x00, 0x00}));
    ASSERT_TRUE(WaitFor([&] { return Link().ReceiveReplies(records, 5, count) == CanThread::kOk; }));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(records[0].function, MessageRecord::kFunctionFailed);
    EXPECT_EQ(records[0].station, 1u);
    EXPECT_EQ(records[0].byteCount, 1);
    EXPECT_EQ(records[0].data[0], 0x86);
    EXPECT_EQ(records[0].Address(), 0x0186u);
}

struct ForeignFrameCase {
    const char* name;
    CanFrame frame;  // received after a write of 7 to register 0x0186 of station 1
};

// Derives from the fixture so that every case gets a freshly opened card, probe and link.
class CanForeignFrame : public CanThreadTest, public ::testing::WithParamInterface<ForeignFrameCase> {};

// The length is set to 4 although no data is given, so the frame cannot be dropped merely for
// being too short; the remote flag has to be noticed.
CanFrame RemoteFrame(uint32_t identifier) {
    CanFrame frame = ReplyFrame(identifier, {});
    frame.remoteFlag = 1;
    frame.dataLength = 4;
    return frame;
}

// The data is the correct echo of the write, so only the frame format and its short identifier set
// it apart. Standard identifiers have 11 bits and cannot hold the 0x1105.... pattern.
CanFrame StandardFrame() {
    CanFrame frame = ReplyFrame(0x001, {0x00, 0x07, 0x01, 0x86});
    frame.extendedFlag = 0;
    return frame;
}

// None of these answers the write; the answer sent beside it in the same batch still gets through.
TEST_P(CanForeignFrame, IsDroppedAndTheAnswerBesideItIsKept) {
    Link().TransmitRequest(MessageRecord::WriteRequest(1, 0x0186, 7));
    NextSent();
    probe.Send(GetParam().frame);
    probe.Send(ReplyFrame(0x11050001, {0x00, 0x07, 0x01, 0x86}));
    MessageRecord records[5];
    int count = 0;
    // The two frames may arrive in one receive or in two. Each call fills a local batch, and
    // records are added up only on kOk, so a call that sees the foreign frame alone just leads to
    // another try.
    ASSERT_TRUE(WaitFor([&] {
        MessageRecord batch[5];
        int n = 0;
        if (Link().ReceiveReplies(batch, 5, n) == CanThread::kOk) {
            for (int i = 0; i < n; ++i) records[count++] = batch[i];
        }
        return count > 0;
    }));
    // Exactly one record shows that the foreign frame produced none, and the empty receive below
    // shows that nothing was held back.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(records[0].function, 6u);
    EXPECT_EQ(records[0].Value(0), 7);
    int more = 0;
    EXPECT_EQ(Link().ReceiveReplies(records, 5, more), CanThread::kNothingReceived);
}

// The expected echo is 0x11050001 with 00 07 01 86. Most cases change a single thing in it:
// EchoOfAnotherValue carries 8 instead of 7, AnotherStation ends in 02, AnotherProtocolTag starts
// with 0x12.
INSTANTIATE_TEST_SUITE_P(
    CanThreadTest, CanForeignFrame,
    ::testing::Values(
        ForeignFrameCase{"EchoOfAnotherValue", ReplyFrame(0x11050001, {0x00, 0x08, 0x01, 0x86})},
        ForeignFrameCase{"EchoOfAnotherRegister", ReplyFrame(0x11050001, {0x00, 0x07, 0x01, 0x87})},
        ForeignFrameCase{"AnotherStation", ReplyFrame(0x11050002, {0x00, 0x07, 0x01, 0x86})},
        ForeignFrameCase{"ReadAnswer", ReplyFrame(0x11040001, {0x00, 0x07, 0x01, 0x86})},
        ForeignFrameCase{"WriteAnswerWithoutData", ReplyFrame(0x11050001, {})},
        ForeignFrameCase{"AnotherProtocolTag", ReplyFrame(0x12050001, {0x00, 0x07, 0x01, 0x86})},
        ForeignFrameCase{"RemoteFrame", RemoteFrame(0x11050001)},
        ForeignFrameCase{"StandardFrame", StandardFrame()},
        ForeignFrameCase{"UnknownCommand", ReplyFrame(0x11070001, {0, 0, 0, 0})}),
    [](const ::testing::TestParamInfo<ForeignFrameCase>& info) { return std::string(info.param.name); });

TEST_F(CanThreadTest, ReceiveResultCodes) {
    MessageRecord records[5];
    int count = 0;
    // Five frames is the most one receive takes. The limit is reported even though the bus is
    // empty, so it is tested before looking for frames.
    EXPECT_EQ(Link().ReceiveReplies(records, 6, count), CanThread::kTooManyFrames);
    EXPECT_EQ(Link().ReceiveReplies(records, 5, count), CanThread::kNothingReceived);

    probe.Send(ReplyFrame(0x11040001, {0x00, 0x01, 0x01}));  // a read reply needs four data bytes
    EXPECT_TRUE(
        WaitFor([&] { return Link().ReceiveReplies(records, 5, count) == CanThread::kNothingReceived; }));

    probe.Send(ReplyFrame(0x11070001, {0, 0, 0, 0}));
    int result = 0;
    // Waits for any code other than kNothingReceived rather than for the expected one, so a wrong
    // code shows up in the comparison below instead of as a timeout.
    ASSERT_TRUE(WaitFor(
        [&] { return (result = Link().ReceiveReplies(records, 5, count)) != CanThread::kNothingReceived; }));
    EXPECT_EQ(result, CanThread::kUnknownCommand);

    // The device itself stays open; clearing the shared flag is enough to make both calls refuse.
    cardOpen = false;
    EXPECT_EQ(Link().ReceiveReplies(records, 5, count), CanThread::kCardNotOpen);
    EXPECT_EQ(Link().TransmitRequest(MessageRecord::ReadRequest(1, 1, 1)), CanThread::kCardNotOpen);
}

TEST_F(CanThreadTest, ImpossibleStationIsReportedAndNotPosted) {
    std::mutex lock;
    std::vector<std::string> reported;
    // Has to be set before the first Link() call below. Caption and text are joined so that one
    // comparison covers both.
    errorSink = [&](const std::string& text, const std::string& caption) {
        std::lock_guard guard(lock);
        reported.push_back(caption + "|" + text);
    };
    // The lowest byte gives station 0xF8, which is 248.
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

TEST_F(CanThreadTest, FramesWaitingBeforeTheRequestAreDiscarded) {
    // An answer left from an earlier exchange, and one received while the channel opened, look just like
    // the answer to the next request.
    probe.Send(ReplyFrame(0x11040001, {0x00, 0x0A, 0x01, 0x85}));
    // The values 0x0A, 0x0B and 0x0C tell the three answers apart: if a waiting frame were taken
    // for the reply, the test would see 10 or 11 instead of 12.
    probe.Send(ReplyFrame(0x11040001, {0x00, 0x0B, 0x01, 0x85}));
    Link().SetTimeout(200);
    Link().SetResendCount(1);
    Link().Inbox().Put(MessageRecord::ReadRequest(1, 0x0185, 1));
    Link().Start();
    // The real answer must not go out before the request is seen on the bus, or it would be
    // discarded along with the older ones.
    NextSent();
    probe.Send(ReplyFrame(0x11040001, {0x00, 0x0C, 0x01, 0x85}));
    const MessageRecord reply = NextReply();
    EXPECT_EQ(reply.station, 1u);
    EXPECT_EQ(reply.Value(0), 0x0C);
    MessageRecord more;
    EXPECT_FALSE(replies.Get(more));
}

TEST_F(CanThreadTest, SilentBusSendsTwiceAndPostsNothing) {
    Link().SetTimeout(50);
    // One resend means two frames in all for station 5 before the link moves on to station 6.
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

namespace {

TEST(CanThread, EveryResultCodeHasItsOwnText) {
    // Zero stands for a number that is no result code, so its text is the fallback. A code added
    // without a text of its own would return the same string and fail below.
    const std::string unknown = CanThread::ResultText(0);
    std::set<std::string> seen;
    for (int code : {CanThread::kOk, CanThread::kUnknownCommand, CanThread::kImpossibleStation,
                     CanThread::kWriteTooWide, CanThread::kTooManyFrames, CanThread::kNothingReceived,
                     CanThread::kCardNotOpen}) {
        const std::string said = CanThread::ResultText(code);
        EXPECT_NE(said, unknown) << code;
        EXPECT_TRUE(seen.insert(said).second) << code << " repeats " << said;
    }
    EXPECT_STREQ(CanThread::ResultText(CanThread::kImpossibleStation), " ERR_MACADDR");
    // Numbers the serial and USB families give other meanings say what they mean here.
    EXPECT_STREQ(CanThread::ResultText(8), "more frames asked for than one receive holds");
    EXPECT_STREQ(CanThread::ResultText(9), "nothing received");
}

}  // namespace
