#include "comm/CanThread.h"

#include "comm/LinkErrorHook.h"
#include "platform/CanDriver.h"

CanThread::CanThread(RecordQueue& replyQueue, ThreadReporter* reporter, const std::atomic<bool>& cardOpen,
                     uint32_t deviceType)
    : LinkThread(replyQueue, reporter), cardOpen(cardOpen), deviceType(deviceType) {}

CanThread::~CanThread() {
    Finish();
}

int CanThread::TransmitRequest(const MessageRecord& request) {
    if (!CardOpen()) return kCardNotOpen;
    lastAddressHigh = request.addressHigh & 0xFF;
    lastAddressLow = request.addressLow & 0xFF;
    const uint8_t command = CanDriveFrame::CommandFor(request);
    if (command == CanDriveFrame::kCommandWrite && request.byteCount > 2) return kWriteTooWide;
    const CanFrame frame = ToCanFrame(CanDriveFrame::Request(request, command));
    transferState = TransferState::Sending;
    VCI_Transmit(deviceType, 0, 0, &frame, 1);  // a failed send shows as a missing answer
    transferState = TransferState::AwaitingReply;
    return kOk;
}

int CanThread::ReceiveReplies(MessageRecord* records, int maxFrames, int& count) {
    if (!CardOpen()) return kCardNotOpen;
    if (maxFrames > kMaxFrames) return kTooManyFrames;
    CanFrame frames[kMaxFrames] = {};
    const uint32_t n = VCI_Receive(deviceType, 0, 0, frames, kMaxFrames, kReceiveWaitMs);
    if (n < 1 || n > static_cast<uint32_t>(kMaxFrames)) {
        CanErrorInfo info;
        VCI_ReadErrInfo(deviceType, 0, 0,
                        &info);  // clears the adapter's error state; its content is not used
        return kNothingReceived;
    }
    for (uint32_t i = 0; i < n; ++i) {
        switch (ToDriveFrame(frames[i]).ToReply(lastAddressHigh, lastAddressLow, records[i])) {
            case CanDriveFrame::ReplyResult::Ready:
                break;
            case CanDriveFrame::ReplyResult::ImpossibleStation:
                ReportLinkError(" ERR_MACADDR", "Err");
                return kImpossibleStation;
            case CanDriveFrame::ReplyResult::BadLength:
                return kNothingReceived;
            case CanDriveFrame::ReplyResult::UnknownCommand:
                return kUnknownCommand;
        }
    }
    count = static_cast<int>(n);
    return kOk;
}

LinkThread::Receipt CanThread::CollectReplies(ReplyBatch& replies, int& count) {
    const int result = ReceiveReplies(replies.data(), kMaxFrames, count);
    if (result == kOk) return Receipt::Answered;
    return result == kCardNotOpen ? Receipt::LinkClosed : Receipt::NotYet;
}
