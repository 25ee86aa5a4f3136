#include "sim/UsbDriveResponder.h"

#include <vector>

#include "comm/ModbusRtu.h"

namespace {
constexpr uint8_t kStart = 0x55;
constexpr uint8_t kEnd = 0xAA;
constexpr int kRequestLength = 8;
constexpr int kMaxRegisters = 10;

uint8_t ExceptionCode(SimulatedDrive::Result result) {
    return result == SimulatedDrive::Result::OutOfLimits ? 3 : 2;
}
}  // namespace

bool UsbDriveResponder::Answer(const uint8_t* request, int length, Frame& answer) {
    if (length < 11 || request[0] != kStart || request[1] != kRequestLength || request[10] != kEnd)
        return false;
    const uint16_t crc = ModbusRtu::Crc16(&request[2], 6);
    if (request[8] != (crc & 0xFF) || request[9] != (crc >> 8)) return false;
    const int station = request[2];
    const uint8_t function = request[3];
    const uint16_t address = static_cast<uint16_t>((request[4] << 8) | request[5]);
    const uint16_t word = static_cast<uint16_t>((request[6] << 8) | request[7]);

    std::vector<uint8_t> body{static_cast<uint8_t>(station), function};
    SimulatedDrive::Result result;
    if (function == 3) {
        const int count = word < 1 ? 1 : (word > kMaxRegisters ? kMaxRegisters : word);
        uint16_t values[kMaxRegisters] = {};
        result = drive.ReadRegisters(station, address, count, values);
        if (result == SimulatedDrive::Result::Ok) {
            body.push_back(static_cast<uint8_t>(2 * count));
            for (int i = 0; i < count; ++i) {
                body.push_back(values[i] >> 8);
                body.push_back(values[i] & 0xFF);
            }
        }
    } else if (function == 6) {
        result = drive.WriteRegister(station, address, word);
        if (result == SimulatedDrive::Result::Ok) body.insert(body.end(), &request[4], &request[8]);
    } else {
        result = drive.Serves(station) ? SimulatedDrive::Result::UnknownRegister
                                       : SimulatedDrive::Result::NotForUs;
        if (result != SimulatedDrive::Result::NotForUs) {
            body[1] = function | 0x80;
            body.push_back(1);
        }
    }
    if (result == SimulatedDrive::Result::NotForUs) return false;
    if (result != SimulatedDrive::Result::Ok && body.size() == 2) {
        body[1] = function | 0x80;
        body.push_back(ExceptionCode(result));
    }
    const SimFaults faults = drive.Faults();
    if (faults.silent) return false;
    if (faults.answerFromStation248) body[0] = 248;

    answer.fill(0);
    const int bodyLength = static_cast<int>(body.size()) + 2;
    answer[0] = kStart;
    answer[1] = static_cast<uint8_t>(bodyLength);
    for (size_t i = 0; i < body.size(); ++i) answer[2 + i] = body[i];
    uint16_t check = ModbusRtu::Crc16(body.data(), static_cast<uint8_t>(body.size()));
    if (drive.NextAnswerCorrupted()) check ^= 0x5A5A;
    answer[bodyLength] = check & 0xFF;
    answer[bodyLength + 1] = check >> 8;
    answer[2 + bodyLength] = kEnd;
    return true;
}
