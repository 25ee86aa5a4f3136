/*
 * Renders Modbus RTU and CAN frames as short phrases for display. The request and answer functions
 * check pointer and length before they read frame bytes, then choose the phrase by function code
 * or command; what they cannot interpret goes to Unreadable or UnreadableCan. Both kinds of frame
 * carry words high byte first, so they share Word.
 */
#include "protocol/FrameMeaning.h"

#include <cstdio>

#include "protocol/CanDriveFrame.h"
#include "protocol/DriveCodes.h"

namespace FrameMeaning {

namespace {

std::string HexWord(unsigned value) {
    // Six characters and the terminator fit because the mask limits the value to four hex digits.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFFu);
    return text;
}

uint16_t Word(const uint8_t* highFirst) {
    return static_cast<uint16_t>((highFirst[0] << 8) | highFirst[1]);
}

std::string Unreadable(std::size_t length, const uint8_t* frame) {
    if (frame == nullptr) length = 0;  // no bytes to read, whatever the length says
    std::string text = std::to_string(length) + (length == 1 ? " byte" : " bytes");
    // The function code is the second byte, so a shorter frame is described by its length alone.
    if (length >= 2) {
        char function[8];
        std::snprintf(function, sizeof function, "0x%02X", frame[1]);
        text += std::string(", function ") + function;
    }
    return text;
}

}  // namespace

std::string ExceptionText(uint8_t code) {
    switch (code) {
        case 1:
            return "exception 1: illegal function";
        case 2:
            return "exception 2: illegal data address";
        case 3:
            return "exception 3: illegal data value";
        case 4:
            return "exception 4: server device failure";
        default:
            return "exception " + std::to_string(code);
    }
}

std::string OfRequest(const uint8_t* frame, std::size_t length) {
    // Six bytes reach the end of the count or value, so a bare request body without its check word
    // is described too.
    if (frame == nullptr || length < 6) return Unreadable(length, frame);
    const uint16_t address = Word(frame + 2);
    const uint16_t word = Word(frame + 4);
    if (frame[1] == FunctionCode::kReadRegisters) return "read " + HexWord(address) + " \u00D7" + std::to_string(word);
    if (frame[1] == FunctionCode::kWriteRegister) return "write " + HexWord(address) + " = " + std::to_string(word);
    return Unreadable(length, frame);
}

std::string OfAnswer(const uint8_t* frame, std::size_t length) {
    if (frame == nullptr || length < 3) return Unreadable(length, frame);
    // The bit alone marks a refusal, so 0x83 and 0x86 both lead to the code in the third byte,
    // which the length test above has made sure is there.
    if ((frame[1] & FunctionCode::kExceptionFlag) != 0) return ExceptionText(frame[2]);
    if (frame[1] == FunctionCode::kReadRegisters) {
        const std::size_t count = frame[2] / 2;
        // For 01 03 02 13 88 the count byte is 2, so five bytes are enough and one value, 5000,
        // follows. An odd count or missing value bytes make the frame unreadable.
        if (frame[2] % 2 != 0 || length < 3 + static_cast<std::size_t>(frame[2])) return Unreadable(length, frame);
        std::string text = "answer";
        for (std::size_t i = 0; i < count; ++i) text += " " + std::to_string(Word(frame + 3 + 2 * i));
        return text;
    }
    if (frame[1] == FunctionCode::kWriteRegister && length >= 6)
        return "echo " + HexWord(Word(frame + 2)) + " = " + std::to_string(Word(frame + 4));
    return Unreadable(length, frame);
}

namespace {

std::string UnreadableCan(uint8_t command, std::size_t length) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", command);
    return std::to_string(length) + (length == 1 ? " byte" : " bytes") + ", command " + text;
}

}  // namespace

std::string OfCanRequest(uint8_t command, const uint8_t* data, std::size_t length) {
    if (data == nullptr || length != CanDriveFrame::kDataLength) return UnreadableCan(command, length);
    if (command == CanDriveFrame::kCommandRead) return "read " + HexWord(Word(data + 2));
    if (command == CanDriveFrame::kCommandWrite)
        return "write " + HexWord(Word(data + 2)) + " = " + std::to_string(Word(data));
    return UnreadableCan(command, length);
}

std::string OfCanAnswer(uint8_t command, const uint8_t* data, std::size_t length) {
    // The command alone decides a refusal, so it is reported whatever the data and length are.
    if (command == CanDriveFrame::kCommandError) return "refused";
    if (data == nullptr || length != CanDriveFrame::kDataLength) return UnreadableCan(command, length);
    if (command == CanDriveFrame::kCommandRead) return "answer " + std::to_string(Word(data));
    if (command == CanDriveFrame::kCommandWrite)
        return "echo " + HexWord(Word(data + 2)) + " = " + std::to_string(Word(data));
    return UnreadableCan(command, length);
}

std::string Hex(const uint8_t* bytes, std::size_t length) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Room for two digits and a separator per byte, one character more than needed because the
    // first byte has no separator.
    text.reserve(length * 3);
    for (std::size_t i = 0; i < length; ++i) {
        if (i > 0) text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace FrameMeaning
