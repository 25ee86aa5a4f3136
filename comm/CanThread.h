#pragma once

#include <atomic>
#include <cstdint>

#include "comm/LinkThread.h"
#include "platform/CanFrame.h"

// The CAN link: serves one request at a time as one extended frame, resending after the timeout. One
// receive may bring several frames; each with a known command becomes a reply, whether or not it answers
// the request under way (consumers match replies themselves). After the last resend times out nothing
// is posted. The frame layout is the drive's CAN frame; the adapter's frame type carries it.
class CanThread : public LinkThread {
public:
    static constexpr int kMaxFrames = 5;
    static constexpr int kReceiveWaitMs = 100;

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
