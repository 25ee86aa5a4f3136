#pragma once

#include <cstdint>
#include <cstring>

#include "protocol/DriveCodes.h"
#include "protocol/LineAnomaly.h"

// One request or reply as it travels between the service layers, the exchange thread and a link thread.
// The fields keep the order of the drive protocol's 32-byte record; data holds 20 bytes so that a read
// reply of ten registers travels whole.
struct MessageRecord {
    // The function of a record that reports a failed exchange instead of an answer.
    static constexpr uint32_t kFunctionFailed = 0xFFFFFFFFu;
    // data[0] of a failure record: the serial link gave up without an answer, or the drive refused
    // without an exception code (the CAN error answer), or the link's line went away, or the drive
    // echoed a write with another value than the one written.
    static constexpr uint8_t kNoAnswerMark = 1;
    static constexpr uint8_t kRefusedMark = FunctionCode::kWriteException;
    static constexpr uint8_t kLinkLostMark = 2;
    static constexpr uint8_t kWrongEchoMark = 3;
    // data[0] of a failure record that names its request: no clean answer could be had (data[1] holds
    // the LineAnomaly seen last), or a well-formed answer came that does not fit the request (data[1]
    // holds the AnswerMisfit).
    static constexpr uint8_t kUnreliableMark = 4;
    static constexpr uint8_t kWrongAnswerMark = 5;
    static constexpr int kDataBytes = 20;
    static constexpr int kMaxRegisters = kDataBytes / 2;

    uint32_t tag = 0;
    uint32_t station = 0;
    uint32_t function = 0;
    uint32_t addressHigh = 0;
    uint32_t addressLow = 0;
    uint8_t count = 0;
    uint8_t byteCount = 0;
    uint8_t data[kDataBytes] = {};

    uint32_t Address() const { return (addressHigh << 8) | addressLow; }
    void SetAddress(uint32_t address) {
        addressHigh = (address >> 8) & 0xFF;
        addressLow = address & 0xFF;
    }
    // Register i of a read reply, or the value of a write; stored low byte first.
    uint16_t Value(int i = 0) const { return static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)); }
    void SetValue(int i, uint16_t value) {
        data[2 * i] = value & 0xFF;
        data[2 * i + 1] = value >> 8;
    }
    bool IsFailure() const { return function == kFunctionFailed; }
    bool IsRefusal() const { return IsFailure() && byteCount == 1 && data[0] == kRefusedMark; }
    bool IsException() const { return !IsFailure() && (function & FunctionCode::kExceptionFlag) != 0; }
    bool IsLinkLost() const { return IsFailure() && data[0] == kLinkLostMark; }
    bool IsWrongEcho() const { return IsFailure() && byteCount == 3 && data[0] == kWrongEchoMark; }
    bool IsUnreliable() const { return IsFailure() && byteCount == 2 && data[0] == kUnreliableMark; }
    bool IsWrongAnswer() const { return IsFailure() && byteCount == 2 && data[0] == kWrongAnswerMark; }
    LineAnomaly Anomaly() const { return static_cast<LineAnomaly>(data[1]); }
    AnswerMisfit Misfit() const { return static_cast<AnswerMisfit>(data[1]); }
    // The value a wrong echo carried.
    uint16_t EchoedValue() const { return static_cast<uint16_t>(data[1] | (data[2] << 8)); }

    static MessageRecord ReadRequest(uint32_t station, uint32_t address, uint8_t registerCount);
    static MessageRecord WriteRequest(uint32_t station, uint32_t address, uint16_t value);
    // The record a link posts after the last resend went unanswered; it names no request.
    static MessageRecord NoAnswer();
    // The record of a drive's refusal that carries no exception code; it names the refused register.
    static MessageRecord Refused(uint32_t station, uint32_t addressHigh, uint32_t addressLow);
    // The record a link posts for a request it could not serve because its line went away (a serial
    // device unplugged, the far end of a pseudo-terminal closed); it names no request.
    static MessageRecord LinkLost();
    // The record of a write the drive echoed with another value and never with the one written; it
    // names the written register and carries the echoed value.
    static MessageRecord WrongEcho(uint32_t station, uint32_t addressHigh, uint32_t addressLow, uint16_t echoed);
    // The record of a request whose answer could not be had cleanly after the resends; it names the
    // request (station, register, function in count) and what spoiled the last try.
    static MessageRecord Unreliable(const MessageRecord& request, LineAnomaly why);
    // The record of a request answered only by well-formed frames that do not fit it; it names the
    // request and how the answer differed.
    static MessageRecord WrongAnswer(const MessageRecord& request, AnswerMisfit how);
};

static_assert(sizeof(MessageRecord) == 44, "record layout changed");

// A link's test of a received reply against the request it sent: the same station and register, and
// either the drive's refusal or exception for that request, a read answer with exactly two bytes per
// register asked, or a write echo carrying the value written. Anything else answers someone else.
bool ReplyAnswers(const MessageRecord& reply, const MessageRecord& request);
