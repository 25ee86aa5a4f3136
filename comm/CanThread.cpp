#include "comm/CanThread.h"

#include "comm/LinkErrorHook.h"
#include "platform/CanDriver.h"

namespace {
constexpr uint32_t kProtocolTag = 0x11;
constexpr uint32_t kHostAddress = 0xFF;
constexpr uint32_t kFirstImpossibleStation = 248;
}  // namespace

CanThread::CanThread(RecordQueue& replyQueue, ThreadReporter* reporter, const std::atomic<bool>& cardOpen,
                     uint32_t deviceType)
    : LinkThread(replyQueue, reporter), cardOpen(cardOpen), deviceType(deviceType) {}

CanThread::~CanThread() {
    Finish();
}

CanFrame CanThread::BuildRequestFrame(const MessageRecord& request, uint8_t command) {
    CanFrame frame{};
    frame.identifier = (kProtocolTag << 24) | (static_cast<uint32_t>(command) << 16) |
                       ((request.station & 0xFF) << 8) | kHostAddress;
    frame.extendedFlag = 1;
    frame.dataLength = 4;
    if (command == kCommandWrite) {
        frame.data[0] = request.data[1];
        frame.data[1] = request.data[0];
    }
    frame.data[2] = static_cast<uint8_t>(request.addressHigh);
    frame.data[3] = static_cast<uint8_t>(request.addressLow);
    return frame;
}

int CanThread::TransmitRequest(const MessageRecord& request) {
    if (!CardOpen()) return kCardNotOpen;
    lastAddressHigh = request.addressHigh & 0xFF;
    lastAddressLow = request.addressLow & 0xFF;
    uint8_t command = kCommandRead;
    if (request.function == 6) {
        if (request.byteCount > 2) return kWriteTooWide;
        command = kCommandWrite;
    }
    const CanFrame frame = BuildRequestFrame(request, command);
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
        const CanFrame& frame = frames[i];
        MessageRecord& record = records[i];
        record = MessageRecord{};
        record.station = frame.identifier & 0xFF;
        if (record.station >= kFirstImpossibleStation) {
            ReportLinkError(" ERR_MACADDR", "Err");
            return kImpossibleStation;
        }
        const uint32_t command = (frame.identifier >> 16) & 0xFF;
        switch (command) {
            case kCommandRead:
                if (frame.dataLength != 4) return kNothingReceived;
                [[fallthrough]];
            case kCommandWrite:
                // Read and write replies share one layout: value high, value low, address high, low.
                record.function = command == kCommandRead ? 3 : 6;
                record.addressHigh = frame.data[2];
                record.addressLow = frame.data[3];
                record.data[0] = frame.data[1];
                record.data[1] = frame.data[0];
                record.byteCount = 2;
                break;
            case kCommandError:
                record.function = MessageRecord::kFunctionFailed;
                record.addressHigh = lastAddressHigh;
                record.addressLow = lastAddressLow;
                record.byteCount = 1;
                record.data[0] = 0x86;
                break;
            default:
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
