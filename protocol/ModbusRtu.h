#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/DriveCodes.h"
#include "protocol/MessageRecord.h"

// Modbus RTU frames for reading registers and writing one register: the request a link sends, the
// parsing of the drive's answers into reply records, the frame lengths a receiver waits for, and the
// answer bodies a drive builds. A frame is its body followed by the check word; the USB envelope carries
// the same frame.
//
// Worked examples, bytes in hex as they go over the line (register addresses and values high byte first,
// the check word low byte first). Station 1, register 0x0102:
//
//   Read two registers from 0x0102:
//     request  01 03 01 02 00 02 64 37        station, function 03, address 0102, count 0002, check
//     reply    01 03 04 13 88 00 64 7F 76     station, function 03, 4 bytes follow: 1388 (5000), 0064 (100)
//   Write 0x1388 (5000) to 0x0102:
//     request  01 06 01 02 13 88 24 A0        station, function 06, address 0102, value 1388, check
//     reply    01 06 01 02 13 88 24 A0        the drive echoes the request unchanged
//   Read one register from 0x9000, which the drive does not have:
//     request  01 03 90 00 00 01 A9 0A
//     reply    01 83 02 C0 F1                 function 03 with the exception bit, code 02 (illegal
//                                             address); it names no register, so the reply is taken
//                                             as the answer about the register asked last
//
// ModbusRtuTest builds and parses exactly these frames, so the examples stay true.
namespace ModbusRtu {

constexpr int kCrcLength = 2;
constexpr int kRequestBodyLength = 6;  // station, function, address, count or value
constexpr int kRequestLength = kRequestBodyLength + kCrcLength;
constexpr int kMaxReplyLength = 25;  // a read reply of ten registers
constexpr int kMinReplyLength = 3;
constexpr int kWriteReplyLength = 8;      // the echo of the request
constexpr int kExceptionReplyLength = 5;  // station, function, code, check word
constexpr int kReadReplyOverhead = 5;     // station, function, byte count, check word
constexpr int kMaxReadRegisters = 125;    // what one read may ask for
constexpr int kReadReplyLengthHint = 7;   // what the serial driver is told to expect for a read
constexpr int kWriteReplyLengthHint = kWriteReplyLength;
static_assert(kMaxReplyLength == kReadReplyOverhead + MessageRecord::kDataBytes,
              "the longest read reply is the widest a record holds");

enum ReplyResult : int {
    kReplyReady = 1,
    kUnknownFunction = 2,
    kImpossibleStation = 3,
    kCrcMismatch = 5,
    kFrameTooLong = 7,
    kFrameTooShort = 8,
    kBadByteCount = 9,
    kNothingReceived = 11,
    kAnswersAnotherRequest = 12,  // a valid frame, but not the answer to the request sent last
};

enum TransmitResult : int {
    kSent = 1,
    kWriteTooWide = 7,
};

// What a code of each family means; the two share numbers, so each has its own lookup. The text of an
// impossible station is the one the user is shown.
const char* ReplyResultText(int result);
const char* TransmitResultText(int result);

// The check word of Modbus RTU (reflected 0xA001, initial 0xFFFF) over all length bytes.
uint16_t Crc16(const uint8_t* bytes, size_t length);
// Appends the check word of the bytes before it, low byte first.
void AppendCrc(std::vector<uint8_t>& frame);
// True when the last two of length bytes are the check word of the bytes before them.
bool HasValidCrc(const uint8_t* frame, size_t length);

// Builds the 8-byte request frame; false for a write with more than two value bytes or a function other
// than read and write.
bool BuildRequest(const MessageRecord& request, std::array<uint8_t, kRequestLength>& frame);
// The request body with word in bytes 4 and 5 (high first) and its check word.
std::array<uint8_t, kRequestLength> RequestFrame(const MessageRecord& request, uint16_t word);

// Parses one received frame. Every length is checked against the frame's own length before it is used:
// a read reply's byte count must be even, name exactly the bytes between it and the check word, and fit
// a record (kBadByteCount otherwise); a write echo is 8 bytes and an exception 5 (kFrameTooShort /
// kFrameTooLong otherwise). Read and exception replies carry no address: they take lastAddressHigh/Low,
// the address of the frame sent last. reply is only changed when the result is kReplyReady, except that
// an impossible station also reports kImpossibleStation with the reply cleared.
int ParseReply(const uint8_t* frame, size_t length, uint32_t lastAddressHigh, uint32_t lastAddressLow,
               MessageRecord& reply);

// Reply bodies share their layout on every link that carries them: register values high byte first on
// the wire, low byte first in the record. The caller has checked byteCount against the frame it comes
// from: even, held whole by the frame, and at most MessageRecord::kDataBytes.
void StoreReadValues(const uint8_t* highFirst, int byteCount, MessageRecord& reply);
// A write echo: address in body bytes 2 and 3, value in 4 and 5.
void StoreWriteEcho(const uint8_t* body, MessageRecord& reply);

// How long a frame is according to its own header, or 0 while the header is not yet complete (or names
// a function whose length the header does not tell). Lets a receiver end a frame as soon as it is whole
// instead of waiting for the line to fall silent.
size_t ExpectedReplyLength(const uint8_t* bytes, size_t received);
size_t ExpectedRequestLength(const uint8_t* bytes, size_t received);

// The fields of a request body as a drive reads them.
struct RequestFields {
    uint8_t station = 0;
    uint8_t function = 0;
    uint16_t address = 0;
    uint16_t word = 0;  // the register count of a read, the value of a write
};
RequestFields ReadRequestFields(const uint8_t* body);
std::array<uint8_t, kRequestBodyLength> RequestBody(const RequestFields& fields);
// The first register value of a read answer body, or the value of a write echo body.
uint16_t AnsweredValue(const std::vector<uint8_t>& body);

// Answer bodies, without the check word.
std::vector<uint8_t> ReadAnswerBody(uint8_t station, const uint16_t* values, int count);
std::vector<uint8_t> WriteEchoBody(uint8_t station, uint16_t address, uint16_t value);
std::vector<uint8_t> ExceptionBody(uint8_t station, uint8_t function, uint8_t code);

}  // namespace ModbusRtu
