#include "comm/USBThread.h"

#include "comm/ModbusRtu.h"
#include "platform/UsbDeviceHandle.h"

namespace {
constexpr int kRequestLength = 8;  // station, function, four bytes, check word
constexpr int kMaxLength = 62;
constexpr int kMinLength = 4;  // station, function, check word
}  // namespace

USBThread::USBThread(RecordQueue& replyQueue, ThreadReporter* reporter, const std::atomic<bool>& linkOpen,
                     UsbDeviceHandle* handle)
    : LinkThread(replyQueue, reporter), linkOpen(linkOpen), handle(handle) {}

USBThread::~USBThread() {
    Finish();
}

int USBThread::BulkTransfer(UsbDeviceHandle* handle, uint8_t endpoint, uint8_t* buffer, int size,
                            int timeoutMs) {
    if (handle == nullptr) return UsbDeviceHandle::kNoDevice;
    return handle->BulkTransfer(endpoint, buffer, size, timeoutMs);
}

USBThread::Frame USBThread::BuildRequestFrame(const MessageRecord& request) {
    Frame frame{};
    frame[0] = kStartByte;
    frame[1] = kRequestLength;
    frame[2] = static_cast<uint8_t>(request.station);
    frame[3] = static_cast<uint8_t>(request.function);
    frame[4] = static_cast<uint8_t>(request.addressHigh);
    frame[5] = static_cast<uint8_t>(request.addressLow);
    if (request.function == 6) {
        frame[6] = request.data[1];
        frame[7] = request.data[0];
    } else {
        frame[6] = 0;  // always one register
        frame[7] = 1;
    }
    const uint16_t crc = ModbusRtu::Crc16(&frame[2], 6);
    frame[8] = crc & 0xFF;
    frame[9] = crc >> 8;
    frame[10] = kEndByte;
    return frame;
}

bool USBThread::ParseReplyFrame(const uint8_t* frame, int length, uint32_t lastAddressHigh,
                                uint32_t lastAddressLow, MessageRecord& reply, bool& oddByteCount) {
    oddByteCount = false;
    if (length < 3 || frame[0] != kStartByte) return false;
    const int bodyLength = frame[1];
    if (bodyLength >= kMaxLength || bodyLength < kMinLength || length < bodyLength + 3) return false;
    if (frame[2 + bodyLength] != kEndByte) return false;
    const uint16_t crc = ModbusRtu::Crc16(&frame[2], static_cast<uint8_t>(bodyLength - 2));
    if (crc != (frame[bodyLength] | (frame[bodyLength + 1] << 8))) return false;
    MessageRecord parsed{};
    parsed.station = frame[2];
    switch (frame[3]) {
        case 3: {
            const int byteCount = frame[4];
            if (byteCount % 2 != 0) {
                oddByteCount = true;
                return false;
            }
            if (byteCount > bodyLength - 5 || byteCount > MessageRecord::kDataBytes) return false;
            parsed.function = 3;
            parsed.addressHigh = lastAddressHigh;
            parsed.addressLow = lastAddressLow;
            for (int i = 0; i < byteCount; i += 2) {
                parsed.data[i] = frame[5 + i + 1];
                parsed.data[i + 1] = frame[5 + i];
            }
            parsed.byteCount = static_cast<uint8_t>(byteCount);
            break;
        }
        case 6:
            if (bodyLength < 8) return false;
            parsed.function = 6;
            parsed.addressHigh = frame[4];
            parsed.addressLow = frame[5];
            parsed.byteCount = 2;
            parsed.data[0] = frame[7];
            parsed.data[1] = frame[6];
            break;
        default:
            return false;
    }
    reply = parsed;
    return true;
}

int USBThread::TransmitRequest(const MessageRecord& request) {
    if (!LinkOpen()) return kLinkNotOpen;
    lastAddressHigh = request.addressHigh & 0xFF;
    lastAddressLow = request.addressLow & 0xFF;
    Frame frame = BuildRequestFrame(request);
    transferState = TransferState::Sending;
    BulkTransfer(handle, kEndpointOut, frame.data(), kFrameSize, kWriteTimeoutMs);  // the read decides
    transferState = TransferState::AwaitingReply;
    return kOk;
}

int USBThread::ReceiveReplies(MessageRecord* records, int maxFrames, int& count) {
    if (!LinkOpen()) return kLinkNotOpen;
    if (maxFrames > kMaxFrames) return kTooManyFrames;
    count = 0;
    Frame frame{};
    const int received = BulkTransfer(handle, kEndpointIn, frame.data(), kFrameSize, kReadTimeoutMs);
    if (received < 0) return kOk;
    bool oddByteCount = false;
    MessageRecord reply{};
    if (!ParseReplyFrame(frame.data(), received, lastAddressHigh, lastAddressLow, reply, oddByteCount)) {
        return oddByteCount ? kOddByteCount : kOk;
    }
    records[0] = reply;
    count = 1;
    return kOk;
}

LinkThread::Receipt USBThread::CollectReplies(ReplyBatch& replies, int& count) {
    const int result = ReceiveReplies(replies.data(), kMaxFrames, count);
    if (result == kOk) return Receipt::Answered;
    return result == kLinkNotOpen ? Receipt::LinkClosed : Receipt::NotYet;
}
