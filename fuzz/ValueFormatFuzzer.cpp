// Value formats: a format code (one of the known ones, or foreign text), a range and a raw value or a
// typed text, through display, edit check and parse.
#include <iterator>

#include "devicedata/ValueFormat.h"
#include "fuzz/FuzzInput.h"

namespace {
constexpr const char* kCodes[] = {"1", "2", "3", "4", "5", "6", "0.1", "0.01", "0.001", "0.0001"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t choice = input.Byte();
    const int32_t minimum = input.Int32();
    const int32_t maximum = input.Int32();
    const int32_t raw = input.Int32();
    std::string foreign;
    std::string_view code;
    std::string_view text = input.Rest();
    if (choice < std::size(kCodes)) {
        code = kCodes[choice];
    } else {
        // A foreign code: the text up to the first NUL.
        const size_t end = text.find('\0');
        foreign = std::string(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        code = foreign;
    }
    if (const auto shown = FormatRawValue(code, raw, minimum, maximum); shown) {
        FUZZ_CHECK(shown->size() < 64);
    }
    const ValueCheck check = ValidateValueText(code, text, minimum, maximum);
    if (check.outcome == ValueCheck::Outcome::Refused) FUZZ_CHECK(IsValueMessage(check.text));
    ParseValueText(code, text);
    const WriteValue write = ValueForWrite(code, text);
    FUZZ_CHECK(write.ok || !write.refusal.empty());
    return 0;
}
