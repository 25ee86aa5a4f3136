#pragma once

#include <array>
#include <cstdint>

#include "protocol/MessageRecord.h"

// The drive's CAN frame: an extended identifier with 0x11 in bits 24 to 28, the command in bits 16 to 23,
// the drive's station in bits 8 to 15 of a request and in bits 0 to 7 of an answer, and the host (0xFF) in
// bits 0 to 7 of a request. Four data bytes: value high, value low, address high, address low. This is
// the layout only; the adapter's own frame type carries it.
struct CanDriveFrame {
    static constexpr uint32_t kProtocolTag = 0x11;
    static constexpr uint32_t kHostAddress = 0xFF;
    static constexpr uint8_t kCommandRead = 0x04;
    static constexpr uint8_t kCommandWrite = 0x05;
    static constexpr uint8_t kCommandError = 0xFF;  // the drive refused the register or the value
    static constexpr uint8_t kDataLength = 4;

    enum class ReplyResult {
        Ready,
        UnknownCommand,
        ImpossibleStation,
        BadLength,
    };

    uint32_t identifier = 0;
    uint8_t dataLength = kDataLength;
    std::array<uint8_t, kDataLength> data{};

    uint8_t Command() const { return (identifier >> 16) & 0xFF; }
    uint32_t Tag() const { return identifier >> 24; }
    uint32_t RequestStation() const { return (identifier >> 8) & 0xFF; }
    uint32_t ReplyStation() const { return identifier & 0xFF; }
    bool IsHostRequest() const { return Tag() == kProtocolTag && (identifier & 0xFF) == kHostAddress; }
    uint16_t Value() const { return static_cast<uint16_t>((data[0] << 8) | data[1]); }
    uint16_t Address() const { return static_cast<uint16_t>((data[2] << 8) | data[3]); }

    static uint32_t RequestIdentifier(uint8_t command, uint32_t station);
    static uint32_t ReplyIdentifier(uint8_t command, uint32_t station);

    // The command that carries request: a write for a write, a read otherwise.
    static uint8_t CommandFor(const MessageRecord& request);
    // The request frame; a read sends zero as its value.
    static CanDriveFrame Request(const MessageRecord& request, uint8_t command);
    // The drive's answer: the value and the address of the request; a refusal carries no value.
    static CanDriveFrame Answer(uint8_t command, uint32_t station, uint16_t value, uint16_t address);

    // A received answer as a reply record. Read and write answers share one layout, four data bytes and
    // the protocol tag; an error answer becomes a refusal naming the address sent last. reply is only
    // meaningful for Ready.
    ReplyResult ToReply(uint32_t lastAddressHigh, uint32_t lastAddressLow, MessageRecord& reply) const;
};
