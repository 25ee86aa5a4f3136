/*
 * Converts between message records and the drive's CAN frames in both directions. A request's
 * command goes from CommandFor into Request, and a received frame goes through ToReply back into a
 * record. Records keep a value low byte first and frames keep it high byte first, so the two value
 * bytes are swapped each way.
 */
#include "protocol/CanDriveFrame.h"

uint32_t CanDriveFrame::RequestIdentifier(uint8_t command, uint32_t station) {
    // Command 0x04 to station 1 gives 0x110401FF; the mask keeps a larger station number from
    // spilling into the command bits.
    return (kProtocolTag << 24) | (static_cast<uint32_t>(command) << 16) | ((station & 0xFF) << 8) |
           kHostAddress;
}

uint32_t CanDriveFrame::ReplyIdentifier(uint8_t command, uint32_t station) {
    return (kProtocolTag << 24) | (static_cast<uint32_t>(command) << 16) | (station & 0xFF);
}

uint8_t CanDriveFrame::CommandFor(const MessageRecord& request) {
    return request.function == FunctionCode::kWriteRegister ? kCommandWrite : kCommandRead;
}

CanDriveFrame CanDriveFrame::Request(const MessageRecord& request, uint8_t command) {
    CanDriveFrame frame;
    frame.identifier = RequestIdentifier(command, request.station);
    if (command == kCommandWrite) {
        frame.data[0] = request.data[1];
        frame.data[1] = request.data[0];
    }
    frame.data[2] = static_cast<uint8_t>(request.addressHigh);
    frame.data[3] = static_cast<uint8_t>(request.addressLow);
    return frame;
}

CanDriveFrame CanDriveFrame::Answer(uint8_t command, uint32_t station, uint16_t value, uint16_t address) {
    CanDriveFrame frame;
    frame.identifier = ReplyIdentifier(command, station);
    if (command != kCommandError) {
        frame.data[0] = value >> 8;
        frame.data[1] = value & 0xFF;
    }
    frame.data[2] = address >> 8;
    frame.data[3] = address & 0xFF;
    return frame;
}

CanDriveFrame::ReplyResult CanDriveFrame::ToReply(uint32_t lastAddressHigh, uint32_t lastAddressLow,
                                                  MessageRecord& reply) const {
    reply = MessageRecord{};
    if (Tag() != kProtocolTag) return ReplyResult::UnknownCommand;
    // A host request that arrives here has 0xFF in these bits, so it reads as station 255 and ends
    // as ImpossibleStation.
    reply.station = ReplyStation();
    if (StationAddress::IsImpossible(reply.station)) return ReplyResult::ImpossibleStation;
    if (dataLength != kDataLength) return ReplyResult::BadLength;
    switch (Command()) {
        case kCommandRead:
        case kCommandWrite:
            reply.function =
                Command() == kCommandRead ? FunctionCode::kReadRegisters : FunctionCode::kWriteRegister;
            reply.addressHigh = data[2];
            reply.addressLow = data[3];
            reply.data[0] = data[1];
            reply.data[1] = data[0];
            reply.byteCount = 2;
            return ReplyResult::Ready;
        case kCommandError:
            // The address bytes of the error frame itself are ignored in favour of the address
            // passed in. Refused builds a new record, so the station has to be handed over again.
            reply = MessageRecord::Refused(reply.station, lastAddressHigh, lastAddressLow);
            return ReplyResult::Ready;
        default:
            return ReplyResult::UnknownCommand;
    }
}
