#pragma once

#include <cstdint>
#include <string>

#include "platform/CanFrame.h"

// The ASCII protocol of serial-line CAN adapters (slcan, after Lawicel): commands and frames are lines
// ended by CR; an adapter acknowledges a command with CR and refuses it with BEL.
namespace CanSlcanCodec {

constexpr char kOk = '\r';
constexpr char kRefused = '\a';

// "T1104 05FF 4 00000185" without spaces and with the CR: T/t data frame, R/r remote frame.
std::string EncodeFrame(const CanFrame& frame);
// Parses a frame line without its CR; a trailing four-digit time stamp is accepted. False for any other
// line.
bool DecodeFrame(const std::string& line, CanFrame& frame);

// The digit of the "Sn" command for a standard rate, or -1.
int SpeedCode(uint32_t bitsPerSecond);
uint32_t RateOfSpeedCode(int code);
// "sXXYY": the two SJA1000 timing bytes.
std::string TimingCommand(uint8_t timing0, uint8_t timing1);

}  // namespace CanSlcanCodec

// Cuts a byte stream into lines ended by CR or BEL. LF is ignored, as some adapters send CR LF.
// Taking lines costs time in proportion to the bytes fed, however short the lines are, and bytes
// without a line end are dropped once they pass kLimit.
class CanSlcanLineSplitter {
public:
    static constexpr size_t kLimit = 4096;

    void Feed(const char* bytes, size_t length);
    // The next complete line and its terminator (kOk or kRefused); false when none is complete.
    bool Next(std::string& line, char& terminator);

private:
    std::string buffer;
    size_t taken = 0;    // bytes at the front already handed out as lines
    size_t scanned = 0;  // bytes from the front known to hold no terminator after `taken`
};
