#include "protocol/MessageRecord.h"

MessageRecord MessageRecord::ReadRequest(uint32_t station, uint32_t address, uint8_t registerCount) {
    MessageRecord r;
    r.station = station;
    r.function = FunctionCode::kReadRegisters;
    r.SetAddress(address);
    r.count = registerCount;
    r.byteCount = 0;
    return r;
}

MessageRecord MessageRecord::WriteRequest(uint32_t station, uint32_t address, uint16_t value) {
    MessageRecord r;
    r.station = station;
    r.function = FunctionCode::kWriteRegister;
    r.SetAddress(address);
    r.count = 1;
    r.byteCount = 2;
    r.SetValue(0, value);
    return r;
}

MessageRecord MessageRecord::NoAnswer() {
    MessageRecord r;
    r.function = kFunctionFailed;
    r.count = 1;
    r.byteCount = 1;
    r.data[0] = kNoAnswerMark;
    return r;
}

MessageRecord MessageRecord::Refused(uint32_t station, uint32_t addressHigh, uint32_t addressLow) {
    MessageRecord r;
    r.station = station;
    r.function = kFunctionFailed;
    r.addressHigh = addressHigh;
    r.addressLow = addressLow;
    r.byteCount = 1;
    r.data[0] = kRefusedMark;
    return r;
}

MessageRecord MessageRecord::LinkLost() {
    MessageRecord r;
    r.function = kFunctionFailed;
    r.count = 1;
    r.byteCount = 1;
    r.data[0] = kLinkLostMark;
    return r;
}

MessageRecord MessageRecord::WrongEcho(uint32_t station, uint32_t addressHigh, uint32_t addressLow,
                                       uint16_t echoed) {
    // Starting from Refused fills in station and address; the byteCount of 3 and the new mark then
    // stop IsRefusal from matching.
    MessageRecord r = Refused(station, addressHigh, addressLow);
    r.byteCount = 3;
    r.data[0] = kWrongEchoMark;
    r.data[1] = echoed & 0xFF;
    r.data[2] = echoed >> 8;
    return r;
}

namespace {
MessageRecord NamingFailure(const MessageRecord& request, uint8_t mark, uint8_t detail) {
    MessageRecord r;
    r.station = request.station;
    r.function = MessageRecord::kFunctionFailed;
    r.addressHigh = request.addressHigh;
    r.addressLow = request.addressLow;
    r.count = static_cast<uint8_t>(request.function);
    r.byteCount = 2;
    r.data[0] = mark;
    r.data[1] = detail;
    return r;
}
}  // namespace

MessageRecord MessageRecord::Unreliable(const MessageRecord& request, LineAnomaly why) {
    return NamingFailure(request, kUnreliableMark, static_cast<uint8_t>(why));
}

MessageRecord MessageRecord::WrongAnswer(const MessageRecord& request, AnswerMisfit how) {
    return NamingFailure(request, kWrongAnswerMark, static_cast<uint8_t>(how));
}

bool ReplyAnswers(const MessageRecord& reply, const MessageRecord& request) {
    if (reply.station != request.station || reply.Address() != request.Address()) return false;
    // Among failure records only a refusal can answer a request; a wrong echo is turned down even
    // when station and register match.
    if (reply.IsFailure()) return reply.IsRefusal();
    // For a read, 0x03, the function looked for is 0x83, with the exception code as its single
    // data byte.
    if (reply.function == FunctionCode::ExceptionOf(request.function)) return reply.byteCount == 1;
    if (reply.function != request.function) return false;
    if (request.function == FunctionCode::kReadRegisters) return reply.byteCount == 2 * request.count;
    if (request.function == FunctionCode::kWriteRegister)
        return reply.byteCount == 2 && reply.Value(0) == request.Value(0);
    return false;
}
