#pragma once

#include <cstdint>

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
namespace StationAddress {
constexpr uint32_t kFirstImpossible = 248;
constexpr bool IsImpossible(uint32_t station) {
    return station >= kFirstImpossible;
}
}  // namespace StationAddress
