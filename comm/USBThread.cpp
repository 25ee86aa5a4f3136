/*
 * Carries Modbus RTU frames inside USB envelopes, one bulk write per request and one bulk read per
 * look for the answer. TransmitRequest stores the request and its address, and ReceiveReplies
 * checks what arrives against them, so a send must come before a read. One read yields at most one
 * record, which CollectReplies hands on with a receipt. The verdict for the traffic tap is worked
 * out separately by JudgeReceived and does not decide what is returned.
 */
#include "comm/USBThread.h"

#include "platform/UsbDeviceHandle.h"
#include "protocol/ModbusRtu.h"

namespace {

// How a received transfer is recorded: the Modbus frame inside the envelope and its verdict, or the
// envelope's first bytes when the envelope itself is broken.
struct UsbReceipt {
    // Points into the buffer the transfer was read into, so it is valid only as long as that
    // buffer.
    const uint8_t* bytes;
    int length;
    TrafficVerdict verdict;
};

UsbReceipt JudgeReceived(const uint8_t* frame, int length, uint32_t lastAddressHigh, uint32_t lastAddressLow) {
    const uint8_t* rtu = nullptr;
    int inner = 0;
    if (UsbFrame::Unwrap(frame, length, rtu, inner)) {
        MessageRecord parsed{};
        switch (ModbusRtu::ParseReply(rtu, static_cast<size_t>(inner), lastAddressHigh, lastAddressLow, parsed)) {
            case ModbusRtu::kReplyReady:
                // A refusal parses as a ready reply too; only the exception flag in the function
                // byte, the second of the frame, tells it from an answer.
                return {rtu, inner,
                        (rtu[1] & FunctionCode::kExceptionFlag) != 0 ? TrafficVerdict::Exception
                                                                     : TrafficVerdict::Answer};
            case ModbusRtu::kImpossibleStation:
                return {rtu, inner, TrafficVerdict::WrongStation};
            case ModbusRtu::kUnknownFunction:
                return {rtu, inner, TrafficVerdict::StrayDropped};
            default:
                return {rtu, inner, TrafficVerdict::WrongLength};
        }
    }
    // A whole envelope whose check word is wrong, or no envelope at all.
    const int declared = length >= 2 ? frame[1] : 0;
    // The envelope is a start byte, the inner length, the inner bytes and an end byte. With 8
    // declared, the end byte is frame[10] and at least 11 bytes must have arrived. The length
    // tests come first so that frame[2 + declared] is read only when it was received.
    const bool enveloped = length >= 3 && frame[0] == UsbFrame::kStartByte && declared >= UsbFrame::kMinInnerLength &&
                           declared < UsbFrame::kMaxInnerLength && length >= declared + 3 &&
                           frame[2 + declared] == UsbFrame::kEndByte;
    if (enveloped) return {frame + 2, declared, TrafficVerdict::CrcError};
    return {frame, length, TrafficVerdict::WrongLength};
}

}  // namespace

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

// Finish is called here because handle and linkOpen are destroyed before the base class destructor
// runs, and the worker still uses them until it has ended.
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
    // Only the stored copy changes, the frame below is built from request itself. ReplyAnswers and
    // MisfitOf later compare a read's answer with a count of one.
    if (request.function == FunctionCode::kReadRegisters) lastRequest.count = 1;
    lastAddressHigh = request.addressHigh & 0xFF;
    lastAddressLow = request.addressLow & 0xFF;
    UsbFrame::Frame frame = UsbFrame::RequestFrame(request);
    // Skips the start and length bytes, so the tap sees the bare Modbus frame, as on a serial
    // link.
    RecordSent(frame.data() + 2, frame[1]);
    transferState = TransferState::Sending;
    BulkTransfer(handle.get(), kEndpointOut, frame.data(), kFrameSize, kWriteTimeoutMs);  // the read decides
    transferState = TransferState::AwaitingReply;
    return kOk;
}

// Makes a single read and judges it against the request sent last. The count is set only once both
// checks at the top have passed, so it means nothing after kLinkNotOpen or kTooManyFrames.
int USBThread::ReceiveReplies(MessageRecord* records, int maxFrames, int& count) {
    if (!LinkOpen()) return kLinkNotOpen;
    if (maxFrames > kMaxFrames) return kTooManyFrames;
    count = 0;
    UsbFrame::Frame frame{};
    const int received = BulkTransfer(handle.get(), kEndpointIn, frame.data(), kFrameSize, kReadTimeoutMs);
    // Silence and a failed read look the same to the caller: kOk with a count of 0.
    if (received < 0) {
        RecordNoAnswer();
        return kOk;
    }
    UsbReceipt receipt{nullptr, 0, TrafficVerdict::WrongLength};
    // Judging costs a second parse, so it is done only while someone records; otherwise the
    // receipt keeps its null bytes and zero length.
    if (Recording()) receipt = JudgeReceived(frame.data(), received, lastAddressHigh, lastAddressLow);
    bool oddByteCount = false;
    MessageRecord reply{};
    if (!UsbFrame::ParseReplyFrame(frame.data(), received, lastAddressHigh, lastAddressLow, reply,
                                   oddByteCount)) {
        RecordReceived(receipt.verdict, receipt.bytes, static_cast<std::size_t>(receipt.length));
        // An odd byte count is the one parse failure with its own result; other unusable frames
        // end as kOk with no record.
        return oddByteCount ? kOddByteCount : kOk;
    }
    // A valid frame that does not answer the request (another station or register, a read answer of
    // another length) ends the request as a wrong answer, never as silence; a write echo of another
    // value is as good as an invalid one.
    if (!ReplyAnswers(reply, lastRequest)) {
        const AnswerMisfit how = MisfitOf(reply, lastRequest);
        RecordReceived(how == AnswerMisfit::None || how == AnswerMisfit::OtherStation ? TrafficVerdict::StrayDropped
                                                                                     : TrafficVerdict::WrongAnswer,
                       receipt.bytes, static_cast<std::size_t>(receipt.length));
        // The write echo with another value ends here without a record, like a frame that could
        // not be parsed.
        if (how == AnswerMisfit::None) return kOk;
        NoteMisfit(how, static_cast<int>(lastRequest.station));
        // Built from the stored request, not from the reply, whose station or register may belong
        // to something else.
        records[0] = MessageRecord::WrongAnswer(lastRequest, how);
        count = 1;
        return kOk;
    }
    RecordReceived(receipt.verdict, receipt.bytes, static_cast<std::size_t>(receipt.length));
    records[0] = reply;
    count = 1;
    return kOk;
}

// kMaxFrames is exactly the limit ReceiveReplies accepts, so NotYet can only come from an odd byte
// count. Answered may come with a count of 0.
LinkThread::Receipt USBThread::CollectReplies(ReplyBatch& replies, int& count) {
    const int result = ReceiveReplies(replies.data(), kMaxFrames, count);
    if (result == kOk) return Receipt::Answered;
    return result == kLinkNotOpen ? Receipt::LinkClosed : Receipt::NotYet;
}
