#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The function codes the drives answer and the exception codes they refuse with. Every link and the
// simulator name them from here.
namespace FunctionCode {
constexpr uint8_t kReadRegisters = 0x03;
constexpr uint8_t kWriteRegister = 0x06;
// A drive refusing a request answers with the request's function code and this bit set.
constexpr uint8_t kExceptionFlag = 0x80;
constexpr uint8_t kReadException = kReadRegisters | kExceptionFlag;
constexpr uint8_t kWriteException = kWriteRegister | kExceptionFlag;

constexpr uint32_t ExceptionOf(uint32_t function) {
    return function | kExceptionFlag;
}
constexpr bool IsKnownRequest(uint32_t function) {
    return function == kReadRegisters || function == kWriteRegister;
}
}  // namespace FunctionCode

namespace ExceptionCode {
constexpr uint8_t kIllegalFunction = 1;
constexpr uint8_t kIllegalAddress = 2;
constexpr uint8_t kIllegalValue = 3;
}  // namespace ExceptionCode

// Station addresses on the drive bus: 1 to 247; an answer naming 248 or more cannot come from a drive.
// Address 0 is the broadcast: every drive executes what is sent to it, and none answers. Every road that
// makes or changes a station (the wizard, the station dialog, the scan, a project file) takes its
// address through IsStation or Parse, so a station can never be 0 or reserved.
namespace StationAddress {
constexpr int32_t kFirst = 1;
constexpr int32_t kLast = 247;
constexpr uint32_t kFirstImpossible = 248;
constexpr bool IsImpossible(uint32_t station) {
    return station >= kFirstImpossible;
}
constexpr bool IsStation(int64_t address) {
    return address >= kFirst && address <= kLast;
}
// The station a text names: one to three decimal digits and nothing else, 1 to 247; none otherwise
// (signs, spaces, letters, broadcast and reserved addresses).
constexpr std::optional<int32_t> Parse(std::string_view text) {
    if (text.empty() || text.size() > 3) return std::nullopt;
    int32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (!IsStation(value)) return std::nullopt;
    return value;
}
}  // namespace StationAddress
