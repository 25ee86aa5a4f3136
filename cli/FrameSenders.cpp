/*
 * Sorts frames into the master's and the drive's by remembering the last request until its answer
 * is heard. Both forms of Next lead to Classify, which tries the open request first and the
 * frame's own shape second. Frames must be passed in the order heard, since each verdict depends
 * on the request left open by earlier ones.
 */
#include "cli/FrameSenders.h"

#include <algorithm>

#include "protocol/DriveCodes.h"
#include "protocol/ModbusRtu.h"

namespace {
using Sender = FrameSenders::Sender;

bool IsRequest(const uint8_t* frame, size_t length) {
    // A write's echo passes this test too, so Classify must ask AnswersRequest first.
    return length == ModbusRtu::kRequestLength &&
           (frame[1] == FunctionCode::kReadRegisters || frame[1] == FunctionCode::kWriteRegister);
}

bool IsException(const uint8_t* frame, size_t length) {
    return length == ModbusRtu::kExceptionReplyLength && (frame[1] & FunctionCode::kExceptionFlag) != 0;
}

// A read answer: an even byte count that the frame's length agrees with.
bool IsReadAnswer(const uint8_t* frame, size_t length) {
    // The even count also keeps out an 8-byte read request, which would need a byte count of 3.
    return length >= ModbusRtu::kReadReplyOverhead && frame[1] == FunctionCode::kReadRegisters &&
           frame[2] % 2 == 0 && length == ModbusRtu::kReadReplyOverhead + static_cast<size_t>(frame[2]);
}

bool AnswersRequest(const std::vector<uint8_t>& request, const uint8_t* frame, size_t length) {
    if (frame[0] != request[0]) return false;
    const uint8_t function = request[1];
    if (IsException(frame, length)) return frame[1] == (function | FunctionCode::kExceptionFlag);
    if (function == FunctionCode::kReadRegisters) {
        // The register count is high byte first: a read of 2 registers is answered only by a byte
        // count of 4.
        const size_t registers = static_cast<size_t>((request[4] << 8) | request[5]);
        return IsReadAnswer(frame, length) && frame[2] == 2 * registers;
    }
    return frame[1] == function && length == ModbusRtu::kWriteReplyLength;
}
}  // namespace

Sender FrameSenders::Next(const uint8_t* frame, size_t length) {
    return Classify(frame, length, nullptr).sender;
}

FrameSenders::Heard FrameSenders::Next(const uint8_t* frame, size_t length, int64_t startUs) {
    return Classify(frame, length, &startUs);
}

int64_t FrameSenders::ResendAfterUs() const {
    // A usual answer of 30000 us gives 60000; one of 10000 would give 20000, so the default
    // minimum of 50000 holds.
    return std::max(minimumResendUs, 2 * usualAnswerUs);
}

FrameSenders::Heard FrameSenders::Classify(const uint8_t* frame, size_t length, const int64_t* startUs) {
    // The helpers index the first bytes unchecked and rely on this test.
    if (length < ModbusRtu::kMinReplyLength + 1) return {};  // not even station, function, check
    if (!openRequest.empty()) {
        const bool same = openRequest.size() == length && std::equal(openRequest.begin(), openRequest.end(), frame);
        const int64_t sinceRequestUs = startUs != nullptr ? *startUs - openRequestUs : 0;
        // Only an identical frame can be an echo or a resend alike; its time tells which.
        if (same && startUs != nullptr && sinceRequestUs > ResendAfterUs()) {
            // The same bytes stay open, but the answer is now timed from the resend.
            openRequestUs = *startUs;
            return {Sender::Master, true};
        }
        // The mean moves by an eighth: 8000 us usual and 16000 heard give 9000. The first time is
        // taken whole.
        if (AnswersRequest(openRequest, frame, length)) {
            // An echo is not counted: its time is what is being judged by the usual answer time.
            if (startUs != nullptr && !same)
                usualAnswerUs = usualAnswerUs == 0 ? sinceRequestUs : (7 * usualAnswerUs + sinceRequestUs) / 8;
            openRequest.clear();
            return {Sender::Drive, false};
        }
        // A read repeated within the limit lands here, because it cannot be its own answer; a
        // write would have been taken as the echo above.
        if (same && IsRequest(frame, length)) {
            if (startUs != nullptr) openRequestUs = *startUs;
            return {Sender::Master, true};
        }
    }
    if (IsRequest(frame, length)) {
        openRequest.assign(frame, frame + length);
        if (startUs != nullptr) openRequestUs = *startUs;
        return {Sender::Master, false};
    }
    if (IsException(frame, length) || IsReadAnswer(frame, length)) {
        openRequest.clear();
        return {Sender::Drive, false};
    }
    // The open request is kept, so noise before an answer does not hide whose answer it is.
    return {};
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
