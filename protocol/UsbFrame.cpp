/*
 * Carries Modbus RTU frames in the 64-byte USB envelope and takes them out again. Outgoing data
 * ends in Wrap, whether it starts as a request record or as an answer body that still needs its
 * check word. Incoming data passes Unwrap, which tests envelope and check word before
 * ParseReplyFrame looks at the function code.
 */
#include "protocol/UsbFrame.h"

#include "protocol/ModbusRtu.h"

namespace UsbFrame {

Frame Wrap(const uint8_t* rtuFrame, int length) {
    Frame frame{};
    frame[0] = kStartByte;
    frame[1] = static_cast<uint8_t>(length);
    // The length may be 61 at most: the end byte then lands on index 63, the last one.
    for (int i = 0; i < length; ++i) frame[2 + i] = rtuFrame[i];
    frame[2 + length] = kEndByte;
    return frame;
}

Frame WrapBody(const std::vector<uint8_t>& body, uint16_t checkFlip) {
    std::vector<uint8_t> rtu = body;
    ModbusRtu::AppendCrc(rtu);
    // The check word travels low byte first, so the low half of checkFlip goes into the last byte
    // but one.
    rtu[rtu.size() - 2] ^= checkFlip & 0xFF;
    rtu[rtu.size() - 1] ^= checkFlip >> 8;
    return Wrap(rtu.data(), static_cast<int>(rtu.size()));
}

bool Unwrap(const uint8_t* frame, int length, const uint8_t*& rtuFrame, int& rtuLength) {
    if (length < 3 || frame[0] != kStartByte) return false;
    const int inner = frame[1];
    // Start, length and end byte add three to the inner length; this test keeps the reads below
    // within length bytes.
    if (inner >= kMaxInnerLength || inner < kMinInnerLength || length < inner + 3) return false;
    if (frame[2 + inner] != kEndByte) return false;
    if (!ModbusRtu::HasValidCrc(&frame[2], static_cast<size_t>(inner))) return false;
    // Points into the caller's buffer, so it is valid no longer than that buffer.
    rtuFrame = &frame[2];
    rtuLength = inner;
    return true;
}

Frame RequestFrame(const MessageRecord& request) {
    const uint16_t word = request.function == FunctionCode::kWriteRegister ? request.Value(0) : 1;
    const auto rtu = ModbusRtu::RequestFrame(request, word);
    return Wrap(rtu.data(), static_cast<int>(rtu.size()));
}

bool ParseReplyFrame(const uint8_t* frame, int length, uint32_t lastAddressHigh, uint32_t lastAddressLow,
                     MessageRecord& reply, bool& oddByteCount) {
    oddByteCount = false;
    const uint8_t* body = nullptr;
    int inner = 0;
    if (!Unwrap(frame, length, body, inner)) return false;
    MessageRecord parsed{};
    parsed.station = body[0];
    switch (body[1]) {
        case FunctionCode::kReadRegisters: {
            if (inner < ModbusRtu::kReadReplyOverhead) return false;  // its count would be the check word
            const int byteCount = body[2];
            // Tested ahead of the length match, so an odd count is reported even when it disagrees
            // with the frame.
            if (byteCount % 2 != 0) {
                oddByteCount = true;
                return false;
            }
            // Exactly the bytes between the count and the check word, and no wider than a record.
            if (byteCount != inner - ModbusRtu::kReadReplyOverhead || byteCount > MessageRecord::kDataBytes)
                return false;
            parsed.function = FunctionCode::kReadRegisters;
            parsed.addressHigh = lastAddressHigh;
            parsed.addressLow = lastAddressLow;
            ModbusRtu::StoreReadValues(&body[3], byteCount, parsed);
            break;
        }
        case FunctionCode::kWriteRegister:
            if (inner != ModbusRtu::kWriteReplyLength) return false;
            parsed.function = FunctionCode::kWriteRegister;
            ModbusRtu::StoreWriteEcho(body, parsed);
            break;
        default:
            return false;
    }
    // Copied last, so a rejected frame leaves reply as it was.
    reply = parsed;
    return true;
}

}  // namespace UsbFrame
