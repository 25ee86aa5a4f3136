#pragma once

#include <array>
#include <cstdint>

// One frame as a link sent or received it, or an event of an exchange that has no bytes of its own (the
// timeout that ended it). What the traffic view, the link health and the command-line trace read.
enum class TrafficDirection : uint8_t { Sent, Received };

enum class TrafficLink : uint8_t { Serial, Can, Usb, Line };  // Line: heard on a bus another master drives

enum class TrafficVerdict : uint8_t {
    Request,       // sent: a request's first transmission
    Resend,        // sent: the same request again after the timeout
    Answer,        // received: the answer to the request
    Exception,     // received: the drive refused the request (exceptionCode says why)
    CrcError,      // received: the check word did not match
    WrongStation,  // received: a station that cannot answer (0 or above 247)
    WrongLength,   // received: too short, too long or a byte count that does not fit
    StrayDropped,  // received: a whole frame that answers no request in flight; dropped
    NoAnswer,      // no bytes: the last resend's timeout passed without an answer
    SecondAnswer,  // received: another well-formed frame that fits a request already answered
    EarlyAnswer,   // received: a frame that began before the request went out
    WrongAnswer,   // received: a well-formed frame of the asked station that does not fit the request
    Discarded,     // no bytes: an answer held back was thrown away because its exchange was spoiled
    Unreliable,    // no bytes: the request is given up without a clean answer
};

struct TrafficFrame {
    static constexpr int kMaxBytes = 64;

    uint64_t sequence = 0;  // given by the tap, from 1, in the order frames were recorded
    int64_t timeUs = 0;     // steady clock, microseconds
    // For a received frame or a no-answer: when the request it belongs to was sent (first transmission
    // of the current exchange), so the time between them is timeUs - requestTimeUs; 0 when not known.
    int64_t requestTimeUs = 0;
    TrafficDirection direction = TrafficDirection::Sent;
    TrafficLink link = TrafficLink::Serial;
    TrafficVerdict verdict = TrafficVerdict::Request;
    uint8_t station = 0;
    uint8_t function = 0;       // without the exception bit
    uint8_t exceptionCode = 0;  // with verdict Exception
    uint16_t length = 0;        // bytes held; a longer frame keeps its first kMaxBytes
    std::array<uint8_t, kMaxBytes> bytes{};

    bool IsError() const {
        return verdict != TrafficVerdict::Request && verdict != TrafficVerdict::Answer;
    }
};
