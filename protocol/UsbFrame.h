#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "protocol/MessageRecord.h"

// The drive's USB frame: 64 bytes holding a Modbus RTU frame (body and check word) between a start byte,
// a length byte (body plus check word) and an end byte; the rest is zero. Requests and answers travel
// the same way.
namespace UsbFrame {

constexpr int kSize = 64;
constexpr uint8_t kStartByte = 0x55;
constexpr uint8_t kEndByte = 0xAA;
constexpr int kMaxInnerLength = 62;  // an inner length must stay below this
constexpr int kMinInnerLength = 4;   // station, function, check word

using Frame = std::array<uint8_t, kSize>;

// Wraps an RTU frame that already ends with its check word.
Frame Wrap(const uint8_t* rtuFrame, int length);
// Wraps an answer body, appending its check word; the check word is XORed with checkFlip (0: intact).
Frame WrapBody(const std::vector<uint8_t>& body, uint16_t checkFlip = 0);
// The RTU frame inside a received frame, or false when the start, length, end byte or check word is wrong.
bool Unwrap(const uint8_t* frame, int length, const uint8_t*& rtuFrame, int& rtuLength);

// A request: always one register for a read (its count is not sent), the value of a write whatever its
// byte count.
Frame RequestFrame(const MessageRecord& request);

// Parses one received frame; false when it carries no reply (invalid, exception or an unknown function).
// oddByteCount is set for a read reply with an odd byte count.
bool ParseReplyFrame(const uint8_t* frame, int length, uint32_t lastAddressHigh, uint32_t lastAddressLow,
                     MessageRecord& reply, bool& oddByteCount);

}  // namespace UsbFrame
