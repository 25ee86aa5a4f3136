/*
 * Sends a request to a drive as one CAN frame and sorts the frames that come back into replies,
 * misfits and strays. TransmitRequest stores the request and its address bytes, and ReceiveReplies
 * judges each frame against them, so a receive makes sense only after a send. CollectReplies turns
 * the result into the receipt the base class works with. A misfit is remembered across resends
 * until AbandonRequest posts it. While recording is on, frames also go to the traffic tap with the
 * verdict reached here.
 */
#include "comm/CanThread.h"

#include "platform/CanDriver.h"

#include <algorithm>
#include <cstring>

namespace {

// A CAN frame as the traffic tap keeps it: its data bytes, the drive's station and the command.
TrafficFrame TrafficOf(const CanFrame& frame, TrafficDirection direction, TrafficVerdict verdict) {
    // The station is read differently for requests and replies, hence the direction. A length
    // field larger than the data array is cut to the array's size, so the copy never reads past
    // the frame.
    const CanDriveFrame drive = ToDriveFrame(frame);
    TrafficFrame traffic;
    traffic.direction = direction;
    traffic.verdict = verdict;
    traffic.station = static_cast<uint8_t>(direction == TrafficDirection::Sent ? drive.RequestStation()
                                                                               : drive.ReplyStation());
    traffic.function = drive.Command();
    traffic.length = std::min<uint16_t>(frame.dataLength, sizeof frame.data);
    std::memcpy(traffic.bytes.data(), frame.data, traffic.length);
    return traffic;
}

}  // namespace

CanThread::CanThread(std::shared_ptr<RecordQueue> replyQueue, ThreadReporter* reporter,
                     LinkErrorSink errorSink, OpenFlag cardOpen, uint32_t deviceType)
    : LinkThread(std::move(replyQueue), reporter, std::move(errorSink)),
      cardOpen(std::move(cardOpen)),
      deviceType(deviceType) {}

const char* CanThread::ResultText(int result) {
    switch (result) {
        case kOk:
            return "ok";
        case kUnknownCommand:
            return "frame with an unknown command";
        case kImpossibleStation:
            return " ERR_MACADDR";  // the CAN tool shows it with a leading space
        case kWriteTooWide:
            return "write of more than one register";
        case kTooManyFrames:
            return "more frames asked for than one receive holds";
        case kNothingReceived:
            return "nothing received";
        case kCardNotOpen:
            return "the CAN adapter is not open";
        default:
            return "unknown CAN result";
    }
}

// Finish is called here and not left to the base class: once this destructor has ended, the
// overrides and members the link thread uses no longer exist.
CanThread::~CanThread() {
    Finish();
}

int CanThread::TransmitRequest(const MessageRecord& request) {
    if (!CardOpen()) return kCardNotOpen;
    const uint8_t command = CanDriveFrame::CommandFor(request);
    // One register is 2 bytes, so a write of two registers (4 bytes) is refused. The check comes
    // before lastRequest changes, so a refused request leaves the stored one alone.
    if (command == CanDriveFrame::kCommandWrite && request.byteCount > 2) return kWriteTooWide;
    lastRequest = request;
    // The stored copy must match what the frame really asks for, because replies are compared with
    // it.
    if (command == CanDriveFrame::kCommandRead) lastRequest.count = 1;  // one register per frame
    lastAddressHigh = request.addressHigh & 0xFF;
    lastAddressLow = request.addressLow & 0xFF;
    // A resend belongs to the same request, so a wrong answer to an earlier try still counts when
    // the request is given up.
    if (!IsResend()) misfitHeard = AnswerMisfit::None;
    DiscardWaitingFrames();
    const CanFrame frame = ToCanFrame(CanDriveFrame::Request(request, command));
    // Recorded before the transmit, so the trace shows the request even when the send fails.
    if (Recording()) RecordFrame(TrafficOf(frame, TrafficDirection::Sent, TrafficVerdict::Request));
    transferState = TransferState::Sending;
    VCI_Transmit(deviceType, 0, 0, &frame, 1);  // a failed send shows as a missing answer
    transferState = TransferState::AwaitingReply;
    return kOk;
}

void CanThread::DiscardWaitingFrames() {
    // Frames received while the channel opened or left from an earlier exchange answer nothing sent now.
    CanFrame frames[kMaxFrames];
    // The receive does not wait, and it stops at the first empty batch. The limit of 100 batches,
    // at most 500 frames, keeps a busy bus from holding the request back forever.
    for (int batch = 0; batch < kMaxDiscardBatches; ++batch) {
        const uint32_t n = VCI_Receive(deviceType, 0, 0, frames, kMaxFrames, 0);
        if (n == 0) return;
        // The bound on kMaxFrames keeps the index inside the array if the driver reports a larger
        // number.
        for (uint32_t i = 0; Recording() && i < n && i < static_cast<uint32_t>(kMaxFrames); ++i)
            RecordFrame(TrafficOf(frames[i], TrafficDirection::Received, TrafficVerdict::StrayDropped));
    }
}

int CanThread::ReceiveReplies(MessageRecord* records, int maxFrames, int& count) {
    if (!CardOpen()) return kCardNotOpen;
    if (maxFrames > kMaxFrames) return kTooManyFrames;
    count = 0;
    CanFrame frames[kMaxFrames] = {};
    const uint32_t n = VCI_Receive(deviceType, 0, 0, frames, kMaxFrames, kReceiveWaitMs);
    // A number above the array size cannot be a real count of frames, so it is handled like
    // nothing received.
    if (n < 1 || n > static_cast<uint32_t>(kMaxFrames)) {
        CanErrorInfo info;
        VCI_ReadErrInfo(deviceType, 0, 0,
                        &info);  // clears the adapter's error state; its content is not used
        return kNothingReceived;
    }
    // Every frame of the batch is looked at: one that is no answer never hides the answer beside it.
    int worst = kNothingReceived;
    for (uint32_t i = 0; i < n; ++i) {
        // A remote frame has no data, and a frame without the extended flag is not in the drive's
        // format.
        if (frames[i].remoteFlag != 0 || frames[i].extendedFlag == 0) {  // carries no value
            if (Recording()) RecordFrame(TrafficOf(frames[i], TrafficDirection::Received, TrafficVerdict::StrayDropped));
            continue;
        }
        MessageRecord reply{};
        const CanDriveFrame drive = ToDriveFrame(frames[i]);
        TrafficVerdict verdict = TrafficVerdict::StrayDropped;
        switch (drive.ToReply(lastAddressHigh, lastAddressLow, reply)) {
            case CanDriveFrame::ReplyResult::Ready:
                // An exception reply that fits the request is handed on like any other; only its
                // verdict in the trace differs.
                if (count < maxFrames && ReplyAnswers(reply, lastRequest)) {
                    records[count++] = reply;
                    verdict = drive.Command() == CanDriveFrame::kCommandError ? TrafficVerdict::Exception
                                                                              : TrafficVerdict::Answer;
                } else if (const AnswerMisfit how = MisfitOf(reply, lastRequest); how != AnswerMisfit::None) {
                    // Kept for the end of the request: the fitting answer may still come.
                    misfitHeard = how;
                    NoteMisfit(how, static_cast<int>(lastRequest.station));
                    // An answer from another station keeps the verdict StrayDropped in the trace,
                    // though it is still remembered as a misfit.
                    if (how != AnswerMisfit::OtherStation) verdict = TrafficVerdict::WrongAnswer;
                }
                break;
            case CanDriveFrame::ReplyResult::ImpossibleStation:
                ReportError(ResultText(kImpossibleStation), kLinkErrorCaption);
                worst = kImpossibleStation;
                verdict = TrafficVerdict::WrongStation;
                break;
            case CanDriveFrame::ReplyResult::BadLength:
                verdict = TrafficVerdict::WrongLength;
                break;
            case CanDriveFrame::ReplyResult::UnknownCommand:
                // An impossible station outranks an unknown command, whichever frame came first.
                if (worst != kImpossibleStation) worst = kUnknownCommand;
                break;
        }
        if (Recording()) RecordFrame(TrafficOf(frames[i], TrafficDirection::Received, verdict));
    }
    // One fitting reply makes the batch a success whatever else it held: an impossible station
    // beside an answer still returns kOk with count 1.
    return count > 0 ? kOk : worst;
}

void CanThread::AbandonRequest() {
    // Only a misfitting answer came: the drive answered wrongly, which is not the silence of no answer.
    if (misfitHeard != AnswerMisfit::None) PostReply(MessageRecord::WrongAnswer(lastRequest, misfitHeard));
    // Cleared so that the same misfit is not posted again.
    misfitHeard = AnswerMisfit::None;
}

// Only a closed card ends the wait. Stray, wrong or missing frames all give NotYet, so the request
// stays open for a later answer.
LinkThread::Receipt CanThread::CollectReplies(ReplyBatch& replies, int& count) {
    const int result = ReceiveReplies(replies.data(), kMaxFrames, count);
    if (result == kOk) return Receipt::Answered;
    return result == kCardNotOpen ? Receipt::LinkClosed : Receipt::NotYet;
}
