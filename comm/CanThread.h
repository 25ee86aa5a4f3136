#pragma once

#include <atomic>
#include <cstdint>

#include "comm/LinkThread.h"
#include "platform/CanFrame.h"

// The CAN link: serves one request at a time as one extended frame, resending after the timeout. One
// receive may bring several frames; each with a known command becomes a reply, whether or not it answers
// the request under way (consumers match replies themselves). After the last resend times out nothing
// is posted.
//
// Identifier: 0x11 in bits 24 to 28, the command in bits 16 to 23 (0x04 read, 0x05 write, 0xFF error in
// a reply), the drive's station in bits 8 to 15 of a request and in bits 0 to 7 of a reply, 0xFF (the
// host) in bits 0 to 7 of a request. Data: value high, value low, address high, address low.
class CanThread : public LinkThread {
public:
    static constexpr int kMaxFrames = 5;
    static constexpr int kReceiveWaitMs = 100;
    static constexpr uint8_t kCommandRead = 0x04;
    static constexpr uint8_t kCommandWrite = 0x05;
    static constexpr uint8_t kCommandError = 0xFF;

    enum Result : int {
        kOk = 1,
        kUnknownCommand = 2,
        kImpossibleStation = 3,
        kWriteTooWide = 7,
        kTooManyFrames = 8,
        kNothingReceived = 9,
        kCardNotOpen = 10,
    };

    // cardOpen is the card's own open flag; the card outlives the thread.
    CanThread(RecordQueue& replyQueue, ThreadReporter* reporter, const std::atomic<bool>& cardOpen,
              uint32_t deviceType);
    ~CanThread() override;

    int TransmitRequest(const MessageRecord& request);
    int ReceiveReplies(MessageRecord* records, int maxFrames, int& count);

    static CanFrame BuildRequestFrame(const MessageRecord& request, uint8_t command);

protected:
    int SendRequest(const MessageRecord& request) override { return TransmitRequest(request); }
    Receipt CollectReplies(ReplyBatch& replies, int& count) override;

private:
    bool CardOpen() const { return cardOpen.load(); }

    const std::atomic<bool>& cardOpen;
    const uint32_t deviceType;
    uint32_t lastAddressHigh = 0;
    uint32_t lastAddressLow = 0;
};
