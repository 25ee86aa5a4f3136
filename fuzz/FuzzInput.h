#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// Takes typed values off the front of a fuzzer's input; what is left is the payload.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data(data), size(size) {}

    uint8_t Byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    int32_t Int32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
        return static_cast<int32_t>(value);
    }
    std::string_view Rest() const { return {reinterpret_cast<const char*>(data), size}; }
    const uint8_t* RestBytes() const { return data; }
    size_t RestSize() const { return size; }

private:
    const uint8_t* data;
    size_t size;
};

// A fuzzer's own check failed: stop so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)      \
    do {                           \
        if (!(condition)) abort(); \
    } while (false)
