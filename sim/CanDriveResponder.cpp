#include "sim/CanDriveResponder.h"

namespace {
constexpr uint32_t kProtocolTag = 0x11;
constexpr uint32_t kHostAddress = 0xFF;
constexpr uint8_t kRead = 0x04;
constexpr uint8_t kWrite = 0x05;
constexpr uint8_t kError = 0xFF;
}  // namespace

bool CanDriveResponder::Answer(const CanFrame& request, CanFrame& answer) {
    if (!request.extendedFlag || request.remoteFlag || request.dataLength != 4) return false;
    if ((request.identifier >> 24) != kProtocolTag || (request.identifier & 0xFF) != kHostAddress)
        return false;
    const uint8_t command = (request.identifier >> 16) & 0xFF;
    if (command != kRead && command != kWrite) return false;
    const int station = (request.identifier >> 8) & 0xFF;
    const uint16_t address = static_cast<uint16_t>((request.data[2] << 8) | request.data[3]);

    SimulatedDrive::Result result;
    uint16_t value = 0;
    if (command == kRead) {
        result = drive.ReadRegisters(station, address, 1, &value);
    } else {
        value = static_cast<uint16_t>((request.data[0] << 8) | request.data[1]);
        result = drive.WriteRegister(station, address, value);
    }
    if (result == SimulatedDrive::Result::NotForUs) return false;
    const SimFaults faults = drive.Faults();
    if (faults.silent || drive.NextAnswerCorrupted()) return false;

    const bool refused = result != SimulatedDrive::Result::Ok;
    const uint32_t from = faults.answerFromStation248 ? 248u : static_cast<uint32_t>(station);
    answer = CanFrame{};
    answer.identifier =
        (kProtocolTag << 24) | (static_cast<uint32_t>(refused ? kError : command) << 16) | from;
    answer.extendedFlag = 1;
    answer.dataLength = 4;
    if (!refused) {
        answer.data[0] = value >> 8;
        answer.data[1] = value & 0xFF;
    }
    answer.data[2] = request.data[2];
    answer.data[3] = request.data[3];
    return true;
}
