/*
 * Unwraps a USB frame, has the Modbus slave answer the request body inside and wraps the result.
 */
#include "sim/UsbDriveResponder.h"

#include "protocol/ModbusRtu.h"

namespace {
constexpr uint16_t kCorruptCheck = 0x5A5A;
}  // namespace

bool UsbDriveResponder::Answer(const uint8_t* request, int length, UsbFrame::Frame& answer) {
    const uint8_t* rtu = nullptr;
    int rtuLength = 0;
    if (!UsbFrame::Unwrap(request, length, rtu, rtuLength) || rtuLength != ModbusRtu::kRequestLength)
        return false;
    const std::vector<uint8_t> body = slave.Answer(rtu, ModbusRtu::kRequestBodyLength);
    if (body.empty()) return false;
    // NextAnswerCorrupted advances the fault counters, so call it once per answer, after the empty
    // case.
    answer = UsbFrame::WrapBody(body, slave.NextAnswerCorrupted(rtu[0]) ? kCorruptCheck : 0);
    return true;
}
