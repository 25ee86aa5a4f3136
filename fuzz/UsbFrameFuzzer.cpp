// The USB envelope as a link receives it: unwrapping and reply parsing of a frame of any length.
#include <algorithm>

#include "fuzz/FuzzInput.h"
#include "protocol/ModbusRtu.h"
#include "protocol/UsbFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint32_t addressHigh = input.Byte();
    const uint32_t addressLow = input.Byte();
    // The frame calls take an int, so the size is capped at 4096 before the narrowing cast.
    const int length = static_cast<int>(std::min<size_t>(input.RestSize(), 4096));
    const uint8_t* rtu = nullptr;
    int rtuLength = 0;
    if (UsbFrame::Unwrap(input.RestBytes(), length, rtu, rtuLength)) {
        // The payload starts two bytes in and leaves at least three bytes of envelope: a length of
        // 11 allows an rtuLength of 8 at most.
        FUZZ_CHECK(rtu == input.RestBytes() + 2 && rtuLength + 3 <= length);
    }
    MessageRecord reply{};
    bool odd = false;
    if (UsbFrame::ParseReplyFrame(input.RestBytes(), length, addressHigh, addressLow, reply, odd)) {
        FUZZ_CHECK(reply.byteCount <= MessageRecord::kDataBytes && !odd);
        // rtuLength still comes from Unwrap, so both routes must agree on the payload's length.
        if (reply.function == FunctionCode::kReadRegisters)
            FUZZ_CHECK(rtuLength == ModbusRtu::kReadReplyOverhead + reply.byteCount);
    }
    return 0;
}
