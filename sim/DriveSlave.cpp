/*
 * Turns one request body into the simulated drive's answer body, applying the fault switches on
 * the way. Answer first settles whether the drive stays silent, then passes a well-formed request
 * to ReadAnswer or WriteAnswer, and last changes the station byte if a switch asks for it.
 * Refusals come back as exception bodies, so an empty vector stands for silence alone.
 */
#include "sim/DriveSlave.h"

#include "protocol/ModbusRtu.h"

namespace {
// Meant for results other than Ok; whatever is not OutOfLimits counts as an illegal address.
uint8_t ExceptionFor(SimulatedDrive::Result result) {
    return result == SimulatedDrive::Result::OutOfLimits ? ExceptionCode::kIllegalValue
                                                         : ExceptionCode::kIllegalAddress;
}
}  // namespace

std::vector<uint8_t> DriveSlave::Answer(const uint8_t* body, size_t length) {
    if (length < 2) return {};
    const uint8_t station = body[0];
    if (!drive.Serves(station)) return {};
    const SimFaults faults = drive.Faults();
    if (faults.silent || faults.silentStations.count(station) != 0) return {};

    const uint8_t function = body[1];
    if (function == FunctionCode::kReadRegisters && !drive.AnswersReads(station)) return {};
    std::vector<uint8_t> answer;
    // The length test also guards ReadRequestFields, which needs all six bytes.
    if (length != ModbusRtu::kRequestBodyLength || !FunctionCode::IsKnownRequest(function)) {
        answer = ModbusRtu::ExceptionBody(station, function, ExceptionCode::kIllegalFunction);
    } else {
        const ModbusRtu::RequestFields request = ModbusRtu::ReadRequestFields(body);
        // The word is a count in a read but the value in a write, so the function has to be tested
        // with it.
        const bool blockRead = function == FunctionCode::kReadRegisters && request.word > 1;
        if (blockRead && faults.noBlockReadStations.count(station) != 0) return {};
        if (function == FunctionCode::kReadRegisters) {
            answer = ReadAnswer(station, request.address, request.word);
            // A drive that knows block reads only by halves: it reads them all, but answers the first.
            if (blockRead && faults.shortBlockAnswerStations.count(station) != 0 &&
                (answer[1] & FunctionCode::kExceptionFlag) == 0) {
                // An exception body has a code where the values would be, so a refused block skips
                // this and keeps its exception.
                const uint16_t first = ModbusRtu::AnsweredValue(answer);
                answer = ModbusRtu::ReadAnswerBody(station, &first, 1);
            }
        } else {
            answer = WriteAnswer(station, request.address, request.word);
        }
    }
    // Every path to here has built a body, so answer[0] exists. The answer-as switch comes second
    // and wins when both are set.
    if (faults.answerFromStation248) answer[0] = StationAddress::kFirstImpossible;
    if (const auto as = faults.answerAs.find(station); as != faults.answerAs.end())
        answer[0] = static_cast<uint8_t>(as->second);
    return answer;
}

std::vector<uint8_t> DriveSlave::ReadAnswer(uint8_t station, uint16_t address, int count) {
    // Checked before the buffer is sized by it. With a limit of 1, a count of 2 gets exception 3
    // even at an unknown address.
    if (count < 1 || count > maxReadRegisters)
        return ModbusRtu::ExceptionBody(station, FunctionCode::kReadRegisters, ExceptionCode::kIllegalValue);
    std::vector<uint16_t> values(static_cast<size_t>(count));
    const auto result = drive.ReadRegisters(station, address, count, values.data());
    if (result != SimulatedDrive::Result::Ok)
        return ModbusRtu::ExceptionBody(station, FunctionCode::kReadRegisters, ExceptionFor(result));
    return ModbusRtu::ReadAnswerBody(station, values.data(), count);
}

std::vector<uint8_t> DriveSlave::WriteAnswer(uint8_t station, uint16_t address, uint16_t value) {
    const auto result = drive.WriteRegister(station, address, value);
    if (result != SimulatedDrive::Result::Ok)
        return ModbusRtu::ExceptionBody(station, FunctionCode::kWriteRegister, ExceptionFor(result));
    return ModbusRtu::WriteEchoBody(station, address, value);  // a write is answered with its own echo
}
