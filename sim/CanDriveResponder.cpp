/*
 * Translates a CAN request into a Modbus request body, lets the shared slave answer it, and turns
 * that body back into a CAN answer, so the register rules and fault switches are the ones the
 * slave applies.
 */
#include "sim/CanDriveResponder.h"

#include "protocol/ModbusRtu.h"

bool CanDriveResponder::Answer(const CanFrame& request, CanFrame& answer) {
    if (!request.extendedFlag || request.remoteFlag || request.dataLength != CanDriveFrame::kDataLength)
        return false;
    const CanDriveFrame asked = ToDriveFrame(request);
    if (!asked.IsHostRequest()) return false;
    const uint8_t command = asked.Command();
    if (command != CanDriveFrame::kCommandRead && command != CanDriveFrame::kCommandWrite) return false;

    // The drive serves the CAN request as the request body of the same register access.
    const bool isRead = command == CanDriveFrame::kCommandRead;
    ModbusRtu::RequestFields access;
    access.station = static_cast<uint8_t>(asked.RequestStation());
    access.function = isRead ? FunctionCode::kReadRegisters : FunctionCode::kWriteRegister;
    access.address = asked.Address();
    access.word = isRead ? 1 : asked.Value();
    const auto accessBody = ModbusRtu::RequestBody(access);
    const std::vector<uint8_t> body = slave.Answer(accessBody.data(), accessBody.size());
    // The corruption counter is consulted second, so a silent drive does not count as an answer.
    if (body.empty() || slave.NextAnswerCorrupted(access.station)) return false;

    const bool refused = (body[1] & FunctionCode::kExceptionFlag) != 0;
    const uint8_t answerCommand = refused ? CanDriveFrame::kCommandError : command;
    answer = ToCanFrame(
        CanDriveFrame::Answer(answerCommand, body[0], ModbusRtu::AnsweredValue(body), access.address));
    return true;
}
