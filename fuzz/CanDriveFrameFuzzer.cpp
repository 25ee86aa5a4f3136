// A CAN link's view of one received frame: any identifier, length and data as a drive answer.
#include <cstring>

#include "fuzz/FuzzInput.h"
#include "protocol/CanDriveFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    CanDriveFrame frame;
    frame.identifier = static_cast<uint32_t>(input.Int32());
    frame.dataLength = input.Byte();
    for (uint8_t& byte : frame.data) byte = input.Byte();
    const uint32_t addressHigh = input.Byte();
    const uint32_t addressLow = input.Byte();
    MessageRecord reply{};
    if (frame.ToReply(addressHigh, addressLow, reply) == CanDriveFrame::ReplyResult::Ready) {
        FUZZ_CHECK(frame.Tag() == CanDriveFrame::kProtocolTag &&
                   frame.dataLength == CanDriveFrame::kDataLength);
    }
    return 0;
}
