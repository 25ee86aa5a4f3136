#include "protocol/ModbusRtu.h"

namespace ModbusRtu {

uint16_t Crc16(const uint8_t* bytes, size_t length) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            // The lowest bit leaves first, as the reflected polynomial requires. For the single
            // byte 0x01, crc is 0xFFFE after the XOR and 0x807E after eight steps, which goes over
            // the line as 7E 80.
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        }
    }
    return crc;
}

void AppendCrc(std::vector<uint8_t>& frame) {
    // Computed before the first push_back, which would otherwise make the check word part of its
    // own input.
    const uint16_t crc = Crc16(frame.data(), frame.size());
    frame.push_back(crc & 0xFF);
    frame.push_back(crc >> 8);
}

bool HasValidCrc(const uint8_t* frame, size_t length) {
    // Without this test the unsigned subtraction below would wrap around for a length of 0 or 1.
    if (length < kCrcLength) return false;
    const uint16_t crc = Crc16(frame, length - kCrcLength);
    return crc == (frame[length - 2] | (frame[length - 1] << 8));
}

std::array<uint8_t, kRequestLength> RequestFrame(const MessageRecord& request, uint16_t word) {
    std::array<uint8_t, kRequestLength> frame{};
    frame[0] = request.station & 0xFF;
    frame[1] = request.function & 0xFF;
    frame[2] = request.addressHigh & 0xFF;
    frame[3] = request.addressLow & 0xFF;
    frame[4] = word >> 8;
    frame[5] = word & 0xFF;
    const uint16_t crc = Crc16(frame.data(), kRequestBodyLength);
    frame[6] = crc & 0xFF;
    frame[7] = crc >> 8;
    return frame;
}

bool BuildRequest(const MessageRecord& request, std::array<uint8_t, kRequestLength>& frame) {
    // A rejected request leaves the frame all zero instead of holding earlier bytes.
    frame.fill(0);
    if (request.function == FunctionCode::kReadRegisters) {
        frame = RequestFrame(request, request.count);
    } else if (request.function == FunctionCode::kWriteRegister) {
        if (request.byteCount > 2) return false;
        frame = RequestFrame(request, request.Value(0));
    } else {
        return false;
    }
    return true;
}

void StoreReadValues(const uint8_t* highFirst, int byteCount, MessageRecord& reply) {
    // Swaps each pair: 13 88 from the wire is stored as 88 13, which Value(0) reads as 0x1388.
    // Testing i + 1 keeps a lone last byte from being paired with one beyond the end.
    for (int i = 0; i + 1 < byteCount; i += 2) {
        reply.data[i] = highFirst[i + 1];
        reply.data[i + 1] = highFirst[i];
    }
    reply.byteCount = static_cast<uint8_t>(byteCount);
}

void StoreWriteEcho(const uint8_t* body, MessageRecord& reply) {
    reply.addressHigh = body[2];
    reply.addressLow = body[3];
    reply.byteCount = 2;
    reply.data[0] = body[5];
    reply.data[1] = body[4];
}

int ParseReply(const uint8_t* frame, size_t n, uint32_t lastAddressHigh, uint32_t lastAddressLow,
               MessageRecord& reply) {
    if (n > kMaxReplyLength) return kFrameTooLong;
    if (n < kMinReplyLength) return kFrameTooShort;
    if (!HasValidCrc(frame, n)) return kCrcMismatch;

    MessageRecord parsed{};
    parsed.station = frame[0];
    if (StationAddress::IsImpossible(parsed.station)) {
        reply = parsed;
        return kImpossibleStation;
    }
    parsed.function = frame[1];
    switch (frame[1]) {
        case FunctionCode::kReadRegisters: {
            // The byte count is only read once the frame holds it and the check word behind it, and
            // it must name exactly the bytes the frame carries and no more than a record holds.
            if (n < kReadReplyOverhead) return kFrameTooShort;
            const size_t byteCount = frame[2];
            if (byteCount % 2 != 0 || byteCount != n - kReadReplyOverhead ||
                byteCount > static_cast<size_t>(MessageRecord::kDataBytes)) {
                return kBadByteCount;
            }
            parsed.addressHigh = lastAddressHigh;
            parsed.addressLow = lastAddressLow;
            StoreReadValues(&frame[3], static_cast<int>(byteCount), parsed);
            break;
        }
        case FunctionCode::kWriteRegister:
            if (n < kWriteReplyLength) return kFrameTooShort;
            if (n > kWriteReplyLength) return kFrameTooLong;
            StoreWriteEcho(frame, parsed);
            break;
        case FunctionCode::kReadException:
        case FunctionCode::kWriteException:
            // Shorter, and the code would be a byte of the check word.
            if (n < kExceptionReplyLength) return kFrameTooShort;
            if (n > kExceptionReplyLength) return kFrameTooLong;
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

size_t ExpectedReplyLength(const uint8_t* bytes, size_t received) {
    if (received < 2) return 0;
    const uint8_t function = bytes[1];
    if (function & FunctionCode::kExceptionFlag) return kExceptionReplyLength;
    if (function == FunctionCode::kWriteRegister) return kWriteReplyLength;
    // The byte count is the third byte, so a read reply needs one byte more than the other kinds
    // before its length is known: 01 03 04 gives 5 + 4 = 9.
    if (function == FunctionCode::kReadRegisters)
        return received < 3 ? 0 : kReadReplyOverhead + static_cast<size_t>(bytes[2]);
    return 0;
}

size_t ExpectedRequestLength(const uint8_t* bytes, size_t received) {
    if (received < 2) return 0;
    // Read and write requests are equally long, so a known function code settles the length.
    return FunctionCode::IsKnownRequest(bytes[1]) ? kRequestLength : 0;
}

// No length is passed, so body must hold at least kRequestBodyLength bytes.
RequestFields ReadRequestFields(const uint8_t* body) {
    RequestFields fields;
    fields.station = body[0];
    fields.function = body[1];
    fields.address = static_cast<uint16_t>(body[2] << 8 | body[3]);
    fields.word = static_cast<uint16_t>(body[4] << 8 | body[5]);
    return fields;
}

std::array<uint8_t, kRequestBodyLength> RequestBody(const RequestFields& fields) {
    return {fields.station,
            fields.function,
            static_cast<uint8_t>(fields.address >> 8),
            static_cast<uint8_t>(fields.address & 0xFF),
            static_cast<uint8_t>(fields.word >> 8),
            static_cast<uint8_t>(fields.word & 0xFF)};
}

uint16_t AnsweredValue(const std::vector<uint8_t>& body) {
    // The first value follows the byte count in a read answer, at 3, and the address in a write
    // echo, at 4. A three-byte exception body fails the size test and yields 0, the same result as
    // a register holding zero.
    const size_t at = body.size() > 1 && body[1] == FunctionCode::kReadRegisters ? 3 : 4;
    if (body.size() < at + 2) return 0;
    return static_cast<uint16_t>(body[at] << 8 | body[at + 1]);
}

std::vector<uint8_t> ReadAnswerBody(uint8_t station, const uint16_t* values, int count) {
    // The byte count is a single byte, so count must not exceed 127.
    std::vector<uint8_t> body{station, FunctionCode::kReadRegisters, static_cast<uint8_t>(2 * count)};
    for (int i = 0; i < count; ++i) {
        body.push_back(values[i] >> 8);
        body.push_back(values[i] & 0xFF);
    }
    return body;
}

std::vector<uint8_t> WriteEchoBody(uint8_t station, uint16_t address, uint16_t value) {
    return {station,
            FunctionCode::kWriteRegister,
            static_cast<uint8_t>(address >> 8),
            static_cast<uint8_t>(address & 0xFF),
            static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value & 0xFF)};
}

const char* ReplyResultText(int result) {
    switch (result) {
        case kReplyReady:
            return "reply ready";
        case kUnknownFunction:
            return "reply with an unknown function code";
        case kImpossibleStation:
            return "ERR_MACADDR";
        case kCrcMismatch:
            return "reply with a wrong check word";
        case kFrameTooLong:
            return "reply frame too long";
        case kFrameTooShort:
            return "reply frame too short";
        case kBadByteCount:
            return "read reply with a wrong byte count";
        case kNothingReceived:
            return "nothing received";
        case kAnswersAnotherRequest:
            return "reply to another request";
        default:
            return "unknown reply result";
    }
}

const char* TransmitResultText(int result) {
    switch (result) {
        case kSent:
            return "sent";
        case kWriteTooWide:
            return "write of more than one register";
        default:
            return "unknown send result";
    }
}

std::vector<uint8_t> ExceptionBody(uint8_t station, uint8_t function, uint8_t code) {
    // A refused read, function 0x03, is answered with 0x83.
    return {station, static_cast<uint8_t>(FunctionCode::ExceptionOf(function)), code};
}

}  // namespace ModbusRtu
