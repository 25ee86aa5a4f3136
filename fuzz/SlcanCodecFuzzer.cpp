// Bytes from a serial-line CAN adapter: cut into lines, each line read as a frame; a frame that reads
// must write back to a line that reads as the same frame.
#include <cstring>

#include "fuzz/FuzzInput.h"
#include "platform/CanSlcanCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const size_t piece = 1 + input.Byte();
    CanSlcanLineSplitter splitter;
    const std::string_view stream = input.Rest();
    for (size_t at = 0; at < stream.size(); at += piece) {
        const std::string_view part = stream.substr(at, piece);
        splitter.Feed(part.data(), part.size());
        std::string line;
        char terminator = 0;
        while (splitter.Next(line, terminator)) {
            FUZZ_CHECK(terminator == CanSlcanCodec::kOk || terminator == CanSlcanCodec::kRefused);
            CanFrame frame{};
            if (!CanSlcanCodec::DecodeFrame(line, frame)) continue;
            std::string written = CanSlcanCodec::EncodeFrame(frame);
            FUZZ_CHECK(!written.empty() && written.back() == CanSlcanCodec::kOk);
            written.pop_back();
            CanFrame again{};
            FUZZ_CHECK(CanSlcanCodec::DecodeFrame(written, again));
            FUZZ_CHECK(again.identifier == frame.identifier && again.dataLength == frame.dataLength &&
                       again.extendedFlag == frame.extendedFlag && again.remoteFlag == frame.remoteFlag);
            if (!frame.remoteFlag) FUZZ_CHECK(std::memcmp(again.data, frame.data, frame.dataLength) == 0);
        }
    }
    return 0;
}
