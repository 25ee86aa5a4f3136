#pragma once

#include <atomic>
#include <cstdint>

#include "comm/LinkThread.h"
#include "platform/CanFrame.h"

// The CAN link: serves one request at a time as one extended frame, resending after the timeout. Frames
// waiting before a request goes out are discarded. One receive may bring several frames; every one is
// looked at, and those that answer the request under way (an extended data frame with the protocol tag,
// four data bytes, the station and register asked, the value written) become replies; the others are
// dropped and the wait goes on. After the last resend times out nothing is posted, unless a well-formed
// answer that does not fit the request came (another register, station or function): then a
// wrong-answer record names the request. The frame layout is
// the drive's CAN frame; the adapter's frame type carries it.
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
    // What a result means; the text of an impossible station is the one the user is shown.
    static const char* ResultText(int result);

    // cardOpen is the card's own open flag.
    CanThread(std::shared_ptr<RecordQueue> replyQueue, ThreadReporter* reporter, LinkErrorSink errorSink,
              OpenFlag cardOpen, uint32_t deviceType);
    ~CanThread() override;

    int TransmitRequest(const MessageRecord& request);
    int ReceiveReplies(MessageRecord* records, int maxFrames, int& count);

protected:
    int SendRequest(const MessageRecord& request) override { return TransmitRequest(request); }
    Receipt CollectReplies(ReplyBatch& replies, int& count) override;
    void AbandonRequest() override;
    TrafficLink Kind() const override { return TrafficLink::Can; }

private:
    static constexpr int kMaxDiscardBatches = 100;

    bool CardOpen() const { return cardOpen->load(); }
    void DiscardWaitingFrames();

    const OpenFlag cardOpen;
    const uint32_t deviceType;
    MessageRecord lastRequest{};
    uint32_t lastAddressHigh = 0;
    uint32_t lastAddressLow = 0;
    AnswerMisfit misfitHeard = AnswerMisfit::None;  // in the request under way
};
