#include "comm/USBThread.h"

#include "platform/UsbDeviceHandle.h"

USBThread::USBThread(std::shared_ptr<RecordQueue> replyQueue, ThreadReporter* reporter,
                     LinkErrorSink errorSink, OpenFlag linkOpen, std::shared_ptr<UsbDeviceHandle> handle)
    : LinkThread(std::move(replyQueue), reporter, std::move(errorSink)),
      linkOpen(std::move(linkOpen)),
      handle(std::move(handle)) {}

const char* USBThread::ResultText(int result) {
    switch (result) {
        case kOk:
            return "ok";
        case kTooManyFrames:
            return "more frames asked for than one transfer holds";
        case kOddByteCount:
            return "read reply with an odd byte count";
        case kLinkNotOpen:
            return "the USB link is not open";
        default:
            return "unknown USB result";
    }
}

USBThread::~USBThread() {
    Finish();
}

int USBThread::BulkTransfer(UsbDeviceHandle* handle, uint8_t endpoint, uint8_t* buffer, int size,
                            int timeoutMs) {
    if (handle == nullptr) return UsbDeviceHandle::kNoDevice;
    return handle->BulkTransfer(endpoint, buffer, size, timeoutMs);
}

int USBThread::TransmitRequest(const MessageRecord& request) {
    if (!LinkOpen()) return kLinkNotOpen;
    lastRequest = request;
    if (request.function == FunctionCode::kReadRegisters) lastRequest.count = 1;
    lastAddressHigh = request.addressHigh & 0xFF;
    lastAddressLow = request.addressLow & 0xFF;
    UsbFrame::Frame frame = UsbFrame::RequestFrame(request);
    transferState = TransferState::Sending;
    BulkTransfer(handle.get(), kEndpointOut, frame.data(), kFrameSize, kWriteTimeoutMs);  // the read decides
    transferState = TransferState::AwaitingReply;
    return kOk;
}

int USBThread::ReceiveReplies(MessageRecord* records, int maxFrames, int& count) {
    if (!LinkOpen()) return kLinkNotOpen;
    if (maxFrames > kMaxFrames) return kTooManyFrames;
    count = 0;
    UsbFrame::Frame frame{};
    const int received = BulkTransfer(handle.get(), kEndpointIn, frame.data(), kFrameSize, kReadTimeoutMs);
    if (received < 0) return kOk;
    bool oddByteCount = false;
    MessageRecord reply{};
    if (!UsbFrame::ParseReplyFrame(frame.data(), received, lastAddressHigh, lastAddressLow, reply,
                                   oddByteCount)) {
        return oddByteCount ? kOddByteCount : kOk;
    }
    // A valid frame that does not answer the request (another station or register, a read answer of
    // another length, a write echo of another value) is as good as an invalid one.
    if (!ReplyAnswers(reply, lastRequest)) return kOk;
    records[0] = reply;
    count = 1;
    return kOk;
}

LinkThread::Receipt USBThread::CollectReplies(ReplyBatch& replies, int& count) {
    const int result = ReceiveReplies(replies.data(), kMaxFrames, count);
    if (result == kOk) return Receipt::Answered;
    return result == kLinkNotOpen ? Receipt::LinkClosed : Receipt::NotYet;
}
