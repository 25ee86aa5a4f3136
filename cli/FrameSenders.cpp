/*
 * Sorts frames by their length and function byte and by the one request held in openRequest. Next
 * tries a frame as the answer to that request, then as a new request, then as an answer on its
 * own. Calls must follow the order of the line, because each one can set or clear openRequest for
 * the next.
 */
#include "cli/FrameSenders.h"

#include "protocol/DriveCodes.h"
#include "protocol/ModbusRtu.h"

namespace {
using Sender = FrameSenders::Sender;

bool IsRequest(const uint8_t* frame, size_t length) {
    return length == ModbusRtu::kRequestLength &&
           (frame[1] == FunctionCode::kReadRegisters || frame[1] == FunctionCode::kWriteRegister);
}

bool IsException(const uint8_t* frame, size_t length) {
    return length == ModbusRtu::kExceptionReplyLength && (frame[1] & FunctionCode::kExceptionFlag) != 0;
}

// A read answer: an even byte count that the frame's length agrees with.
bool IsReadAnswer(const uint8_t* frame, size_t length) {
    // The length test comes first, so that the byte count is read only from a frame long enough to
    // hold it.
    return length >= ModbusRtu::kReadReplyOverhead && frame[1] == FunctionCode::kReadRegisters &&
           frame[2] % 2 == 0 && length == ModbusRtu::kReadReplyOverhead + static_cast<size_t>(frame[2]);
}

bool AnswersRequest(const std::vector<uint8_t>& request, const uint8_t* frame, size_t length) {
    if (frame[0] != request[0]) return false;
    const uint8_t function = request[1];
    if (IsException(frame, length)) return frame[1] == (function | FunctionCode::kExceptionFlag);
    if (function == FunctionCode::kReadRegisters) {
        // The register count has its high byte first and each register takes two bytes: 00 03 asks
        // for 3 registers, so the answer's byte count must be 6.
        const size_t registers = static_cast<size_t>((request[4] << 8) | request[5]);
        return IsReadAnswer(frame, length) && frame[2] == 2 * registers;
    }
    return frame[1] == function && length == ModbusRtu::kWriteReplyLength;
}
}  // namespace

Sender FrameSenders::Next(const uint8_t* frame, size_t length) {
    if (length < ModbusRtu::kMinReplyLength + 1) return Sender::Unknown;  // not even station, function, check
    // Has to come before IsRequest, which a write's echo would also pass and then be kept as a new
    // request.
    if (!openRequest.empty() && AnswersRequest(openRequest, frame, length)) {
        openRequest.clear();
        return Sender::Drive;
    }
    if (IsRequest(frame, length)) {
        // A newer request replaces one that got no answer.
        openRequest.assign(frame, frame + length);
        return Sender::Master;
    }
    if (IsException(frame, length) || IsReadAnswer(frame, length)) {
        openRequest.clear();
        return Sender::Drive;
    }
    // openRequest is kept here, so an answer heard after some noise is still matched.
    return Sender::Unknown;
}

const char* SenderWord(FrameSenders::Sender sender) {
    switch (sender) {
        case FrameSenders::Sender::Master:
            return "master";
        case FrameSenders::Sender::Drive:
            return "drive";
        case FrameSenders::Sender::Unknown:
            break;
    }
    return "?";
}
