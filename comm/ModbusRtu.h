#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "comm/MessageRecord.h"

// Modbus RTU frames for reading registers (3) and writing one register (6), and the parsing of the
// drive's answers into reply records.
namespace ModbusRtu {

constexpr int kRequestLength = 8;
constexpr int kMaxReplyLength = 25;  // a read reply of ten registers
constexpr int kMinReplyLength = 3;

enum ReplyResult : int {
    kReplyReady = 1,
    kUnknownFunction = 2,
    kImpossibleStation = 3,
    kCrcMismatch = 5,
    kFrameTooLong = 7,
    kFrameTooShort = 8,
    kBadByteCount = 9,
    kNothingReceived = 11,
};

enum TransmitResult : int {
    kSent = 1,
    kWriteTooWide = 7,
};

// The check word of Modbus RTU (reflected 0xA001, initial 0xFFFF); the length is an 8-bit count.
uint16_t Crc16(const uint8_t* bytes, uint8_t length);

// Builds the 8-byte request frame; false for a write with more than two value bytes or a function other
// than 3 and 6.
bool BuildRequest(const MessageRecord& request, std::array<uint8_t, kRequestLength>& frame);

// Parses one received frame. Read and exception replies carry no address: they take lastAddressHigh/Low,
// the address of the frame sent last. reply is only changed when the result is kReplyReady, except that
// an impossible station also reports kImpossibleStation with the reply cleared.
int ParseReply(const uint8_t* frame, size_t length, uint32_t lastAddressHigh, uint32_t lastAddressLow,
               MessageRecord& reply);

}  // namespace ModbusRtu
