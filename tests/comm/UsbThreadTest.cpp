/*
 * Drives USBThread against a scripted device, so that frames, replies and resends are checked
 * without hardware. Some tests call TransmitRequest and ReceiveReplies directly and look at the
 * bytes and records. The others put requests in the inbox, start the thread and wait for records
 * in the reply queue. Both ways run through the same device object, which keeps what was sent and
 * decides what each read returns. Settings and requests are put in place before Start, because the
 * device's lists have no lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "comm/USBThread.h"
#include "platform/UsbDeviceHandle.h"
#include "protocol/ModbusRtu.h"
#include "tests/support/TestObservers.h"

namespace {
// A device that hands out scripted IN frames and keeps the OUT frames.
class ScriptedDevice : public UsbDeviceHandle {
public:
    int SetConfiguration(int) override { return 0; }
    int ClaimInterface(int) override { return 0; }
    // Plays both directions of the link. An OUT transfer is stored whole and reported as fully
    // sent. A read takes its answer from respond when that is set, otherwise from the front of
    // answers, and an empty answer counts as a timeout.
    int BulkTransfer(uint8_t endpoint, uint8_t* buffer, int size, int) override {
        if (endpoint == USBThread::kEndpointOut) {
            sent.emplace_back(buffer, buffer + size);
            return size;
        }
        std::vector<uint8_t> answer;
        if (respond) {
            // The count includes the request just sent, so the first read after the first request
            // sees 1.
            answer = respond(sent.size());
        } else if (!answers.empty()) {
            answer = answers.front();
            answers.erase(answers.begin());
        }
        if (answer.empty()) return kTimedOut;
        // Fits the answer to the read size before copying: a short frame is filled up with zeros
        // and a longer one is cut, so the copy stays inside the caller's buffer.
        answer.resize(static_cast<size_t>(size), 0);
        std::copy(answer.begin(), answer.end(), buffer);
        return size;
    }
    void Close() override {}

    std::vector<std::vector<uint8_t>> sent;
    std::vector<std::vector<uint8_t>> answers;
    // When set, answers every read from the number of frames sent so far instead.
    std::function<std::vector<uint8_t>(size_t sentCount)> respond;
};

// A reply frame around body, with a correct check word unless told otherwise.
std::vector<uint8_t> Framed(std::vector<uint8_t> body, uint16_t crcFlip = 0) {
    // The check word covers the body alone, not the start byte or the length. A crcFlip of 0x0101
    // turns the lowest bit of both its bytes.
    const uint16_t crc = ModbusRtu::Crc16(body.data(), static_cast<uint8_t>(body.size())) ^ crcFlip;
    std::vector<uint8_t> frame;
    frame.reserve(body.size() + 5);
    frame.push_back(0x55);
    // The length counts the body and the two check bytes. A five-byte body gives 7 here and a
    // frame of 10 bytes in all.
    frame.push_back(static_cast<uint8_t>(body.size() + 2));
    for (uint8_t b : body) frame.push_back(b);
    // Low byte first, the order Modbus RTU uses for its check word.
    frame.push_back(crc & 0xFF);
    frame.push_back(crc >> 8);
    frame.push_back(0xAA);
    return frame;
}

// Holds everything the thread under test shares with the test: the open flag, the device, the
// reply queue and the link itself.
class UsbThreadTest : public ::testing::Test {
protected:
    // Creates the link at the first call and returns the same one afterwards. The device goes in
    // through a shared_ptr that has an address but no owner, so releasing it never deletes the
    // fixture's member. After link.reset() another call would build a new link with an empty
    // inbox.
    USBThread& Link() {
        if (!link)
            link = std::make_unique<USBThread>(
                replyQueue, nullptr, PrintLinkError, linkOpenFlag,
                std::shared_ptr<UsbDeviceHandle>(std::shared_ptr<void>(), &device));
        return *link;
    }
    // Ends the link while the device and the queue it uses are still alive.
    void TearDown() override { link.reset(); }

    std::shared_ptr<std::atomic<bool>> linkOpenFlag = std::make_shared<std::atomic<bool>>(true);
    // Must stay below linkOpenFlag: members are initialised in the order they are declared, and
    // this one dereferences the pointer.
    std::atomic<bool>& linkOpen = *linkOpenFlag;
    ScriptedDevice device;  // the test's own; the thread does not own it
    std::shared_ptr<RecordQueue> replyQueue = std::make_shared<RecordQueue>(100);
    RecordQueue& replies = *replyQueue;
    std::unique_ptr<USBThread> link;
};
}  // namespace

TEST_F(UsbThreadTest, ReadRequestFrame) {
    ASSERT_EQ(Link().TransmitRequest(MessageRecord::ReadRequest(1, 0x0185, 3)), USBThread::kOk);
    ASSERT_EQ(device.sent.size(), 1u);
    // Length 8 is six body bytes and two check bytes. The body is station 1, function 3, address
    // 0x0185 and a quantity of 1; the 3 given to ReadRequest does not show up in the frame.
    std::vector<uint8_t> expected{0x55, 0x08, 0x01, 0x03, 0x01, 0x85, 0x00, 0x01, 0x94, 0x1F, 0xAA};
    // The transfer is 64 bytes long, with zeros after the end byte.
    expected.resize(64, 0);
    EXPECT_EQ(device.sent[0], expected);
}

TEST_F(UsbThreadTest, WriteRequestFrameIsSentWhateverItsByteCount) {
    MessageRecord write = MessageRecord::WriteRequest(3, 0x0186, 0x1234);
    // Another byte count must change nothing: the frame still carries one value and the length 8.
    write.byteCount = 4;
    ASSERT_EQ(Link().TransmitRequest(write), USBThread::kOk);
    ASSERT_EQ(device.sent.size(), 1u);
    const std::vector<uint8_t>& frame = device.sent[0];
    // Six bytes from index 2: station, function, address and value.
    const uint16_t crc = ModbusRtu::Crc16(&frame[2], 6);
    EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 8),
              (std::vector<uint8_t>{0x55, 0x08, 0x03, 0x06, 0x01, 0x86, 0x12, 0x34}));
    EXPECT_EQ(frame[8], crc & 0xFF);
    EXPECT_EQ(frame[9], crc >> 8);
    EXPECT_EQ(frame[10], 0xAA);
}

TEST_F(UsbThreadTest, ReadReplyCarriesTheValueAndTheAddressSent) {
    Link().TransmitRequest(MessageRecord::ReadRequest(1, 0x0185, 1));
    // A read reply has no address in it, so the 0x0185 expected below can only come from the
    // request sent before. The data 0x00 0x64 is 100.
    device.answers.push_back(Framed({0x01, 0x03, 0x02, 0x00, 0x64}));
    MessageRecord records[5];
    int count = 0;
    ASSERT_EQ(Link().ReceiveReplies(records, 5, count), USBThread::kOk);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(records[0].function, 3u);
    EXPECT_EQ(records[0].station, 1u);
    EXPECT_EQ(records[0].byteCount, 2);
    EXPECT_EQ(records[0].Value(0), 100);
    EXPECT_EQ(records[0].Address(), 0x0185u);
}

TEST_F(UsbThreadTest, WriteReplyEchoesAddressAndValue) {
    ASSERT_EQ(Link().TransmitRequest(MessageRecord::WriteRequest(3, 0x0186, 0x1234)), USBThread::kOk);
    // A write reply repeats address and value itself, unlike a read reply.
    device.answers.push_back(Framed({0x03, 0x06, 0x01, 0x86, 0x12, 0x34}));
    MessageRecord records[5];
    int count = 0;
    ASSERT_EQ(Link().ReceiveReplies(records, 5, count), USBThread::kOk);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(records[0].function, 6u);
    EXPECT_EQ(records[0].Address(), 0x0186u);
    EXPECT_EQ(records[0].Value(0), 0x1234);
}

// A well-formed answer that does not fit ends the request as a wrong answer that names it and says how;
// only the echo of a write with another value gives no record.
TEST_F(UsbThreadTest, AnswersToAnotherRequestEndAsWrongAnswers) {
    struct Case {
        MessageRecord request;
        std::vector<uint8_t> answer;
        AnswerMisfit how;
    };
    // The cases differ from a fitting answer in one point each: value 0x1235 for 0x1234, register
    // 0x0187 for 0x0186, no data, four data bytes where one register needs two, and station 2 for
    // station 1.
    const std::vector<Case> cases = {
        {MessageRecord::WriteRequest(3, 0x0186, 0x1234), {0x03, 0x06, 0x01, 0x86, 0x12, 0x35}, AnswerMisfit::None},
        {MessageRecord::WriteRequest(3, 0x0186, 0x1234), {0x03, 0x06, 0x01, 0x87, 0x12, 0x34},
         AnswerMisfit::OtherRegister},
        {MessageRecord::ReadRequest(1, 0x0185, 1), {0x01, 0x03, 0x00}, AnswerMisfit::WrongCount},
        {MessageRecord::ReadRequest(1, 0x0185, 1), {0x01, 0x03, 0x04, 0x00, 0x64, 0x00, 0x65},
         AnswerMisfit::WrongCount},
        {MessageRecord::ReadRequest(1, 0x0185, 1), {0x02, 0x03, 0x02, 0x00, 0x64}, AnswerMisfit::OtherStation},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        ASSERT_EQ(Link().TransmitRequest(c.request), USBThread::kOk);
        device.answers.push_back(Framed(c.answer));
        MessageRecord records[5];
        // Starts at -1 so that a 0 afterwards shows that ReceiveReplies set it.
        int count = -1;
        EXPECT_EQ(Link().ReceiveReplies(records, 5, count), USBThread::kOk);
        // None marks the case that gives no record at all.
        if (c.how == AnswerMisfit::None) {
            EXPECT_EQ(count, 0);
            continue;
        }
        ASSERT_EQ(count, 1);
        EXPECT_TRUE(records[0].IsWrongAnswer());
        EXPECT_EQ(records[0].Misfit(), c.how);
        // Station and address are those of the request. In the last case the answer says station 2
        // and the record must say 1.
        EXPECT_EQ(records[0].station, c.request.station);
        EXPECT_EQ(records[0].Address(), c.request.Address());
    }
}

TEST_F(UsbThreadTest, InvalidOrMissingAnswersGiveNoRecord) {
    std::vector<uint8_t> badStart = Framed({0x01, 0x03, 0x02, 0x00, 0x64});
    badStart[0] = 0x54;
    std::vector<uint8_t> badEnd = Framed({0x01, 0x03, 0x02, 0x00, 0x64});
    badEnd.back() = 0xAB;
    const std::vector<std::vector<uint8_t>> cases = {
        badStart,
        badEnd,
        Framed({0x01, 0x03, 0x02, 0x00, 0x64}, 0x0101),  // wrong check word
        Framed({0x01, 0x03, 0x04, 0x00, 0x64}),          // more data announced than carried
        Framed({0x01, 0x83, 0x02}),                      // an exception function
    };
    // A bad frame is not an error code for the caller: it looks just like a timeout, kOk with no
    // record.
    for (const auto& answer : cases) {
        device.answers.push_back(answer);
        MessageRecord records[5];
        int count = -1;
        EXPECT_EQ(Link().ReceiveReplies(records, 5, count), USBThread::kOk);
        EXPECT_EQ(count, 0);
    }
    MessageRecord records[5];
    int count = -1;
    EXPECT_EQ(Link().ReceiveReplies(records, 5, count), USBThread::kOk);  // the read timed out
    EXPECT_EQ(count, 0);
}

TEST_F(UsbThreadTest, ResultCodes) {
    MessageRecord records[5];
    int count = 0;
    device.answers.push_back(Framed({0x01, 0x03, 0x03, 0x00, 0x64, 0x00}));
    EXPECT_EQ(Link().ReceiveReplies(records, 5, count), USBThread::kOddByteCount);
    // No answer is queued here, and a read that times out gives kOk, so this code comes from the 6
    // records asked for.
    EXPECT_EQ(Link().ReceiveReplies(records, 6, count), USBThread::kTooManyFrames);
    linkOpen = false;
    EXPECT_EQ(Link().ReceiveReplies(records, 5, count), USBThread::kLinkNotOpen);
    EXPECT_EQ(Link().TransmitRequest(MessageRecord::ReadRequest(1, 1, 1)), USBThread::kLinkNotOpen);
    // The closed link was noticed before anything reached the device.
    EXPECT_TRUE(device.sent.empty());
}

TEST_F(UsbThreadTest, InvalidAnswerEndsTheExchangeWithoutResendOrRecord) {
    device.answers.push_back(Framed({0x01, 0x03, 0x02, 0x00, 0x64}, 0x0101));
    device.answers.push_back(Framed({0x01, 0x03, 0x02, 0x00, 0x07}));
    // Both requests wait in the inbox before the start, so the bad frame meets the first and the
    // good one the second. A resend of the first would have taken the good frame and answered for
    // 0x0185.
    Link().Inbox().Put(MessageRecord::ReadRequest(1, 0x0185, 1));
    Link().Inbox().Put(MessageRecord::ReadRequest(1, 0x0186, 1));
    Link().Start();
    MessageRecord reply{};
    ASSERT_TRUE(WaitFor([&] { return replies.Get(reply); }));
    EXPECT_EQ(reply.Address(), 0x0186u);  // the first request got nothing
    EXPECT_EQ(reply.Value(0), 7);
    // The link goes first, because its thread appends to device.sent without a lock.
    link.reset();
    EXPECT_EQ(device.sent.size(), 2u);
}

TEST_F(UsbThreadTest, OddByteCountWaitsForTheTimeoutAndResends) {
    // The drive keeps answering with an odd byte count until the request comes a second time.
    device.respond = [](size_t sentCount) {
        return sentCount < 2 ? Framed({0x01, 0x03, 0x01, 0x00}) : Framed({0x01, 0x03, 0x02, 0x00, 0x09});
    };
    Link().SetTimeout(50);
    Link().Inbox().Put(MessageRecord::ReadRequest(1, 0x0185, 1));
    Link().Start();
    MessageRecord reply{};
    ASSERT_TRUE(WaitFor([&] { return replies.Get(reply); }));
    EXPECT_EQ(reply.Value(0), 9);
    link.reset();
    EXPECT_EQ(device.sent.size(), 2u);  // the first send and one resend
}

TEST_F(UsbThreadTest, OddByteCountsUntilTheLastResendEndWithoutRecord) {
    device.respond = [](size_t) { return Framed({0x01, 0x03, 0x01, 0x00}); };
    Link().SetTimeout(50);
    // One resend allowed: frames 0 and 1 belong to the first request and frame 2 to the second.
    Link().SetResendCount(1);
    Link().Inbox().Put(MessageRecord::ReadRequest(1, 0x0185, 1));
    Link().Inbox().Put(MessageRecord::ReadRequest(1, 0x0186, 1));
    Link().Start();
    // The second request goes out only once the first is given up.
    ASSERT_TRUE(WaitFor([&] { return Link().Inbox().HasData() == false; }));
    link.reset();
    // At least three, since the second request may also have been resent before the link was
    // ended.
    ASSERT_GE(device.sent.size(), 3u);
    // Index 5 is the low address byte, after start, length, station, function and high address
    // byte.
    EXPECT_EQ(device.sent[1][5], 0x85);  // the resend of the first
    EXPECT_EQ(device.sent[2][5], 0x86);
    MessageRecord reply;
    EXPECT_FALSE(replies.Get(reply));
}

namespace {

TEST(UsbThread, EveryResultCodeHasItsOwnText) {
    // The text for a code that has no meaning of its own, as a baseline the real codes must differ
    // from.
    const std::string unknown = USBThread::ResultText(0);
    std::set<std::string> seen;
    for (int code : {USBThread::kOk, USBThread::kTooManyFrames, USBThread::kOddByteCount, USBThread::kLinkNotOpen}) {
        const std::string said = USBThread::ResultText(code);
        EXPECT_NE(said, unknown) << code;
        // insert reports false in second when the text is already in the set.
        EXPECT_TRUE(seen.insert(said).second) << code << " repeats " << said;
    }
    EXPECT_STREQ(USBThread::ResultText(9), "read reply with an odd byte count");
}

}  // namespace
