#include "sim/ModbusRtuSlave.h"

#include "comm/ModbusRtu.h"

namespace {
constexpr uint8_t kIllegalFunction = 1;
constexpr uint8_t kIllegalAddress = 2;
constexpr uint8_t kIllegalValue = 3;

void AppendCrc(std::vector<uint8_t>& frame) {
    const uint16_t crc = ModbusRtu::Crc16(frame.data(), static_cast<uint8_t>(frame.size()));
    frame.push_back(crc & 0xFF);
    frame.push_back(crc >> 8);
}

uint8_t ExceptionCode(SimulatedDrive::Result result) {
    return result == SimulatedDrive::Result::OutOfLimits ? kIllegalValue : kIllegalAddress;
}
}  // namespace

std::vector<uint8_t> ModbusRtuSlave::Answer(const uint8_t* frame, size_t length) {
    if (length < 4) return {};
    const uint16_t crc = ModbusRtu::Crc16(frame, static_cast<uint8_t>(length - 2));
    if (crc != (frame[length - 2] | (frame[length - 1] << 8))) return {};
    const uint8_t station = frame[0];
    if (!drive.Serves(station)) return {};
    const SimFaults faults = drive.Faults();
    if (faults.silent) return {};

    std::vector<uint8_t> answer;
    const uint8_t function = frame[1];
    if (length != 8 || (function != 3 && function != 6)) {
        answer = Exception(station, function, kIllegalFunction);
    } else if (function == 3) {
        answer = ReadAnswer(station, frame);
    } else {
        answer = WriteAnswer(station, frame);
    }

    if (faults.answerFromStation248) {
        answer[0] = 248;
        answer.resize(answer.size() - 2);
        AppendCrc(answer);
    }
    if (drive.NextAnswerCorrupted()) answer.back() ^= 0x5A;
    return answer;
}

std::vector<uint8_t> ModbusRtuSlave::Exception(uint8_t station, uint8_t function, uint8_t code) {
    std::vector<uint8_t> answer{station, static_cast<uint8_t>(function | 0x80), code};
    AppendCrc(answer);
    return answer;
}

std::vector<uint8_t> ModbusRtuSlave::ReadAnswer(uint8_t station, const uint8_t* frame) {
    const uint16_t address = static_cast<uint16_t>(frame[2] << 8 | frame[3]);
    const int count = frame[4] << 8 | frame[5];
    if (count < 1 || count > 125) return Exception(station, 3, kIllegalValue);
    std::vector<uint16_t> values(static_cast<size_t>(count));
    const auto result = drive.ReadRegisters(station, address, count, values.data());
    if (result != SimulatedDrive::Result::Ok) return Exception(station, 3, ExceptionCode(result));
    std::vector<uint8_t> answer{station, 3, static_cast<uint8_t>(2 * count)};
    for (uint16_t v : values) {
        answer.push_back(v >> 8);
        answer.push_back(v & 0xFF);
    }
    AppendCrc(answer);
    return answer;
}

std::vector<uint8_t> ModbusRtuSlave::WriteAnswer(uint8_t station, const uint8_t* frame) {
    const uint16_t address = static_cast<uint16_t>(frame[2] << 8 | frame[3]);
    const uint16_t value = static_cast<uint16_t>(frame[4] << 8 | frame[5]);
    const auto result = drive.WriteRegister(station, address, value);
    if (result != SimulatedDrive::Result::Ok) return Exception(station, 6, ExceptionCode(result));
    std::vector<uint8_t> answer(frame, frame + 6);  // a write is answered with its own echo
    AppendCrc(answer);
    return answer;
}
