/*
 * Translates between CAN frames and the text lines of the slcan protocol, and cuts the incoming
 * byte stream into such lines. The codec functions keep no state; the splitter holds the bytes
 * between calls and takes no lock, so its callers must serialise access. Received bytes go into
 * Feed, Next hands out one line without its terminator, and DecodeFrame tells frame lines from
 * command answers.
 */
#include "platform/CanSlcanCodec.h"

#include <cstdio>
#include <iterator>

namespace CanSlcanCodec {
namespace {
// The position in this table is the digit of the "Sn" command: 500'000 sits at index 6 and gives
// "S6". Reordering or inserting entries would change what is sent to the adapter.
constexpr uint32_t kRates[] = {10'000,  20'000,  50'000,  100'000,  125'000,
                               250'000, 500'000, 800'000, 1'000'000};

// Reads exactly `digits` hex digits in either case. `out` may hold a partial value after a
// failure, and more than eight digits would not fit its 32 bits.
bool ParseHex(const std::string& text, size_t at, size_t digits, uint32_t& out) {
    if (at + digits > text.size()) return false;
    out = 0;
    for (size_t i = 0; i < digits; ++i) {
        const char c = text[at + i];
        uint32_t v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else
            return false;
        out = out * 16 + v;
    }
    return true;
}
}  // namespace

// Identifier 0x104 with the data 05 FF becomes "t104205FF" and a CR. A remote frame keeps its
// length digit but carries no data.
std::string EncodeFrame(const CanFrame& frame) {
    const bool extended = frame.extendedFlag != 0;
    const bool remote = frame.remoteFlag != 0;
    const int length = frame.dataLength > 8 ? 8 : frame.dataLength;
    // The longest text is 1 + 8 + 1 + 16 = 26 characters and the closing null, so snprintf never
    // truncates and `n` stays the true length.
    char text[40];
    int n = extended ? std::snprintf(text, sizeof text, "%c%08X%d", remote ? 'R' : 'T',
                                     frame.identifier & 0x1FFFFFFFu, length)
                     : std::snprintf(text, sizeof text, "%c%03X%d", remote ? 'r' : 't',
                                     frame.identifier & 0x7FFu, length);
    if (!remote) {
        for (int i = 0; i < length; ++i) n += std::snprintf(text + n, sizeof text - n, "%02X", frame.data[i]);
    }
    std::string line(text, n);
    line += kOk;
    return line;
}

bool DecodeFrame(const std::string& line, CanFrame& frame) {
    if (line.empty()) return false;
    const char kind = line[0];
    const bool extended = kind == 'T' || kind == 'R';
    const bool remote = kind == 'r' || kind == 'R';
    if (kind != 't' && kind != 'T' && kind != 'r' && kind != 'R') return false;
    const size_t idDigits = extended ? 8 : 3;
    uint32_t identifier = 0;
    uint32_t length = 0;
    if (!ParseHex(line, 1, idDigits, identifier) || !ParseHex(line, 1 + idDigits, 1, length) || length > 8) {
        return false;
    }
    const size_t dataAt = 2 + idDigits;
    const size_t dataDigits = remote ? 0 : 2 * length;
    // The length must match exactly, with or without the four stamp digits: "t1232AABB" has dataAt
    // 5 and dataDigits 4, so 9 or 13 characters pass.
    if (line.size() != dataAt + dataDigits && line.size() != dataAt + dataDigits + 4) return false;
    CanFrame parsed{};
    parsed.identifier = identifier & (extended ? 0x1FFFFFFFu : 0x7FFu);
    parsed.extendedFlag = extended ? 1 : 0;
    parsed.remoteFlag = remote ? 1 : 0;
    parsed.dataLength = static_cast<uint8_t>(length);
    for (size_t i = 0; i < dataDigits / 2; ++i) {
        uint32_t byte = 0;
        if (!ParseHex(line, dataAt + 2 * i, 2, byte)) return false;
        parsed.data[i] = static_cast<uint8_t>(byte);
    }
    uint32_t stamp = 0;
    if (line.size() == dataAt + dataDigits + 4) {
        if (!ParseHex(line, dataAt + dataDigits, 4, stamp)) return false;
        parsed.timeStamp = stamp;
        parsed.timeFlag = 1;
    }
    // Written only after the whole line has parsed, so a rejected line leaves the caller's frame
    // untouched.
    frame = parsed;
    return true;
}

int SpeedCode(uint32_t bitsPerSecond) {
    for (int i = 0; i < static_cast<int>(std::size(kRates)); ++i) {
        if (kRates[i] == bitsPerSecond) return i;
    }
    return -1;
}

uint32_t RateOfSpeedCode(int code) {
    return code >= 0 && code < static_cast<int>(std::size(kRates)) ? kRates[code] : 0;
}

std::string TimingCommand(uint8_t timing0, uint8_t timing1) {
    char text[8];
    std::snprintf(text, sizeof text, "s%02X%02X", timing0, timing1);
    return text;
}

}  // namespace CanSlcanCodec

void CanSlcanLineSplitter::Feed(const char* bytes, size_t length) {
    // Lines handed out are dropped in one piece once they make up half the buffer, so each byte is
    // moved a bounded number of times.
    if (taken > 0 && taken * 2 >= buffer.size()) {
        buffer.erase(0, taken);
        scanned -= taken;
        taken = 0;
    }
    buffer.append(bytes, length);
    // Noise without any line end would otherwise grow without bound.
    if (buffer.size() - taken > kLimit) {
        // Searching from `scanned` is enough, as no terminator lies between `taken` and there. If
        // a line end exists, the buffer is kept even above kLimit, since complete lines still wait
        // in it.
        const size_t end = buffer.find_first_of("\r\a", scanned);
        if (end == std::string::npos) {
            buffer.clear();
            taken = 0;
            scanned = 0;
        } else {
            scanned = end;
        }
    }
}

bool CanSlcanLineSplitter::Next(std::string& line, char& terminator) {
    const size_t end = buffer.find_first_of("\r\a", scanned);
    if (end == std::string::npos) {
        // Remembering the searched part keeps a long line that arrives in small pieces from being
        // searched from its start each time.
        scanned = buffer.size();
        return false;
    }
    // A bare CR, the plain acknowledgement of a command, yields an empty line and true.
    line.clear();
    for (size_t i = taken; i < end; ++i) {
        if (buffer[i] != '\n') line += buffer[i];
    }
    terminator = buffer[end];
    taken = end + 1;
    scanned = taken;
    return true;
}
