// A serial link's view of received bytes: the frame length its header promises, the reply parser, and the
// test that a parsed reply answers the request sent.
#include "fuzz/FuzzInput.h"
#include "protocol/ModbusRtu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t count = input.Byte();
    const uint32_t addressHigh = input.Byte();
    const uint32_t addressLow = input.Byte();
    const uint8_t* frame = input.RestBytes();
    const size_t length = input.RestSize();
    ModbusRtu::ExpectedReplyLength(frame, length);
    MessageRecord reply{};
    const int result = ModbusRtu::ParseReply(frame, length, addressHigh, addressLow, reply);
    if (result != ModbusRtu::kReplyReady) return 0;
    FUZZ_CHECK(reply.byteCount <= MessageRecord::kDataBytes);
    // A read reply is exactly its values between the header and the check word; an echo and an
    // exception have their one length.
    if (reply.function == FunctionCode::kReadRegisters)
        FUZZ_CHECK(length == ModbusRtu::kReadReplyOverhead + static_cast<size_t>(reply.byteCount));
    else if (reply.function == FunctionCode::kWriteRegister)
        FUZZ_CHECK(length == ModbusRtu::kWriteReplyLength);
    else
        FUZZ_CHECK(length == ModbusRtu::kExceptionReplyLength);
    MessageRecord request = MessageRecord::ReadRequest(reply.station, reply.Address(), count);
    if (ReplyAnswers(reply, request)) FUZZ_CHECK(reply.byteCount == 2 * count || reply.IsException());
    request = MessageRecord::WriteRequest(reply.station, reply.Address(), reply.Value(0));
    if (ReplyAnswers(reply, request) && !reply.IsException()) FUZZ_CHECK(reply.byteCount == 2);
    return 0;
}
