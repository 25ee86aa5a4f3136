/*
 * Turns register requests into 8-byte Modbus RTU frames and received bytes back into reply
 * records, with Crc16 serving both directions. Nothing is remembered between calls: read and
 * exception replies name no register, so the caller passes in the address it sent last. Register
 * values sit in a record low byte first but travel high byte first, so both directions swap each
 * pair. ParseReply judges length and check word before it takes any field from the frame.
 */
#include "comm/ModbusRtu.h"

namespace ModbusRtu {

uint16_t Crc16(const uint8_t* bytes, uint8_t length) {
    uint16_t crc = 0xFFFF;
    for (uint8_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        }
    }
    return crc;
}

bool BuildRequest(const MessageRecord& request, std::array<uint8_t, kRequestLength>& frame) {
    frame.fill(0);
    frame[0] = request.station & 0xFF;
    frame[1] = request.function & 0xFF;
    frame[2] = request.addressHigh & 0xFF;
    frame[3] = request.addressLow & 0xFF;
    if (request.function == 3) {
        frame[4] = 0;
        frame[5] = request.count;
    } else if (request.function == 6) {
        if (request.byteCount > 2) return false;
        frame[4] = request.data[1];
        frame[5] = request.data[0];
    } else {
        return false;
    }
    const uint16_t crc = Crc16(frame.data(), 6);
    // The check word goes out low byte first, the reverse of the address and value fields;
    // ParseReply puts it together in the same order.
    frame[6] = crc & 0xFF;
    frame[7] = crc >> 8;
    return true;
}

int ParseReply(const uint8_t* frame, size_t n, uint32_t lastAddressHigh, uint32_t lastAddressLow,
               MessageRecord& reply) {
    if (n > kMaxReplyLength) return kFrameTooLong;
    if (n < kMinReplyLength) return kFrameTooShort;
    // The length limit above keeps n at 25 or less, so the cast to an 8-bit count loses nothing.
    const uint16_t crc = Crc16(frame, static_cast<uint8_t>(n - 2));
    if (crc != (frame[n - 2] | (frame[n - 1] << 8))) return kCrcMismatch;

    MessageRecord parsed{};
    parsed.station = frame[0];
    if (parsed.station >= 248) {
        reply = parsed;
        return kImpossibleStation;
    }
    parsed.function = frame[1];
    switch (frame[1]) {
        case 3: {
            const size_t byteCount = frame[2];
            if (byteCount % 2 != 0 || byteCount > n - 5) return kBadByteCount;
            parsed.addressHigh = lastAddressHigh;
            parsed.addressLow = lastAddressLow;
            parsed.byteCount = static_cast<uint8_t>(byteCount);
            // A register sent as 0x12 0x34 in frame[3] and frame[4] is stored as data[0] = 0x34
            // and data[1] = 0x12.
            for (size_t i = 0; i < byteCount / 2; ++i) {
                parsed.data[2 * i] = frame[4 + 2 * i];
                parsed.data[2 * i + 1] = frame[3 + 2 * i];
            }
            break;
        }
        case 6:
            if (n < 8) return kFrameTooShort;
            parsed.addressHigh = frame[2];
            parsed.addressLow = frame[3];
            parsed.byteCount = 2;
            parsed.data[0] = frame[5];
            parsed.data[1] = frame[4];
            break;
        case 0x83:
        case 0x86:
            parsed.addressHigh = lastAddressHigh;
            parsed.addressLow = lastAddressLow;
            parsed.byteCount = 1;
            parsed.data[0] = frame[2];
            break;
        default:
            return kUnknownFunction;
    }
    reply = parsed;
    return kReplyReady;
}

}  // namespace ModbusRtu
