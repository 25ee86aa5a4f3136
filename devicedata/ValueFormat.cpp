#include "devicedata/ValueFormat.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "devicedata/NumberScanner.h"

namespace {

struct Scale {
    int32_t factor;
    int decimals;
};

// "0.0001" shows four decimals of a value scaled by 1000, like the drives that use it.
std::optional<Scale> ScaleOf(FormatKind kind) {
    switch (kind) {
        case FormatKind::Scaled1:
            return Scale{10, 1};
        case FormatKind::Scaled2:
            return Scale{100, 2};
        case FormatKind::Scaled3:
            return Scale{1000, 3};
        case FormatKind::Scaled4:
            return Scale{1000, 4};
        default:
            return std::nullopt;
    }
}

int HexWidthOf(FormatKind kind) {
    switch (kind) {
        case FormatKind::Hex2:
            return 2;
        case FormatKind::Hex3:
            return 3;
        case FormatKind::Hex4:
            return 4;
        default:
            return 0;
    }
}

// Hexadecimal digit value; any other character counts as 0.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// Digit value at position index; a position beyond the end of the text counts as 0.
int HexDigitAt(std::string_view text, std::size_t index) {
    return index < text.size() ? HexDigit(text[index]) : 0;
}

int32_t HexValue(std::string_view text, int digits) {
    int32_t value = 0;
    for (int i = 0; i < digits; ++i) value = value * 16 + HexDigitAt(text, static_cast<std::size_t>(i));
    return value;
}

int32_t GroupIndexHigh(std::string_view text) {
    return HexDigitAt(text, 0) * 16 + HexDigitAt(text, 1);
}
int32_t GroupIndexLow(std::string_view text) {
    return 10 * HexDigitAt(text, 3) + HexDigitAt(text, 4);
}

std::string Printf(const char* format, auto... args) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

int32_t ClampToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// number × factor rounded to the nearest integer, halves away from zero. The slight widening keeps a
// typed 12.35 at 124 even though 12.35 × 10 lands a hair below 123.5 in binary floating point.
int32_t ScaledRaw(std::string_view text, int32_t factor) {
    double product = ParseDecimalNumber(text) * factor * (1.0 + 1e-12);
    return ClampToInt32(std::round(product));
}

std::string ScaledText(int32_t raw, const Scale& scale) {
    return Printf("%.*f", scale.decimals, static_cast<double>(raw) / scale.factor);
}

ValueCheck Accept(std::string text) {
    return {ValueCheck::Outcome::Accepted, std::move(text)};
}
ValueCheck Refuse(const char* message) {
    return {ValueCheck::Outcome::Refused, message};
}

int32_t DigitAt(int32_t value, int32_t power) {
    return (value / power) % 10;
}

}  // namespace

FormatKind ClassifyFormatCode(std::string_view formatCode) {
    if (formatCode == "1") return FormatKind::Decimal;
    if (formatCode == "2") return FormatKind::Hex2;
    if (formatCode == "3") return FormatKind::Hex3;
    if (formatCode == "4") return FormatKind::Hex4;
    if (formatCode == "5") return FormatKind::Digits5;
    if (formatCode == "6") return FormatKind::GroupIndex;
    if (formatCode == "0.1") return FormatKind::Scaled1;
    if (formatCode == "0.01") return FormatKind::Scaled2;
    if (formatCode == "0.001") return FormatKind::Scaled3;
    if (formatCode == "0.0001") return FormatKind::Scaled4;
    return FormatKind::Foreign;
}

bool IsValueMessage(std::string_view text) {
    return text == kDataBaseError || text == kValueTooSmall || text == kValueTooLarge ||
           text == kInputNotFit || text == kInputError;
}

std::optional<std::string> FormatRawValue(std::string_view formatCode, int32_t raw, int32_t minimum,
                                          int32_t maximum) {
    FormatKind kind = ClassifyFormatCode(formatCode);
    if (kind == FormatKind::Foreign) return std::nullopt;
    if (kind == FormatKind::Decimal) return Printf("%d", raw);
    if (raw < minimum || raw > maximum) return std::string(kDataBaseError);
    switch (kind) {
        case FormatKind::Hex2:
            return Printf("%02X", static_cast<unsigned>(raw));
        case FormatKind::Hex3:
            return Printf("%03X", static_cast<unsigned>(raw));
        case FormatKind::Hex4:
            return Printf("%04X", static_cast<unsigned>(raw));
        case FormatKind::Digits5:
            return Printf("%05d", raw);
        case FormatKind::GroupIndex:
            return Printf("%02X.%02d", static_cast<unsigned>(raw >> 8), raw & 255);
        default:
            return ScaledText(raw, *ScaleOf(kind));
    }
}

ValueCheck ValidateValueText(std::string_view formatCode, std::string_view text, int32_t minimum,
                             int32_t maximum) {
    FormatKind kind = ClassifyFormatCode(formatCode);
    switch (kind) {
        case FormatKind::Foreign:
            return {ValueCheck::Outcome::Unchecked, std::string(text)};
        case FormatKind::Decimal: {
            int32_t value = ParseDecimalPrefix(text);
            if (value < minimum) return Refuse(kValueTooSmall);
            if (value > maximum) return Refuse(kValueTooLarge);
            return Accept(Printf("%d", value));
        }
        case FormatKind::Hex2:
        case FormatKind::Hex3:
        case FormatKind::Hex4: {
            int width = HexWidthOf(kind);
            if (text.size() != static_cast<std::size_t>(width)) return Refuse(kInputNotFit);
            int32_t value = HexValue(text, width);
            if (value > maximum) return Refuse(kValueTooLarge);
            if (value < minimum) return Refuse(kValueTooSmall);
            return Accept(Printf("%0*X", width, static_cast<unsigned>(value)));
        }
        case FormatKind::Digits5: {
            if (text.size() != 5) return Refuse(kInputNotFit);
            int32_t value = ParseDecimalPrefix(text);
            for (int32_t power = 1; power <= 10000; power *= 10) {
                int32_t digit = DigitAt(value, power);
                if (digit < DigitAt(minimum, power)) return Refuse(kValueTooSmall);
                if (digit > DigitAt(maximum, power)) return Refuse(kValueTooLarge);
            }
            return Accept(Printf("%05d", value));
        }
        case FormatKind::GroupIndex: {
            if (text.size() != 5) return Refuse(kInputNotFit);
            if (text[2] != '.') return Refuse(kInputError);
            int32_t high = GroupIndexHigh(text);
            int32_t low = GroupIndexLow(text);
            if (high > (maximum >> 8) || low > (maximum & 255)) return Refuse(kValueTooLarge);
            if (high < (minimum >> 8) || low < (minimum & 255)) return Refuse(kValueTooSmall);
            return Accept(std::string(text));
        }
        default: {
            Scale scale = *ScaleOf(kind);
            int32_t value = ScaledRaw(text, scale.factor);
            if (value < minimum) return Refuse(kValueTooSmall);
            if (value > maximum) return Refuse(kValueTooLarge);
            return Accept(ScaledText(value, scale));
        }
    }
}

int32_t ParseValueText(std::string_view formatCode, std::string_view text) {
    FormatKind kind = ClassifyFormatCode(formatCode);
    switch (kind) {
        case FormatKind::Foreign:
            return 0;
        case FormatKind::Decimal:
        case FormatKind::Digits5:
            return ParseDecimalPrefix(text);
        case FormatKind::Hex2:
        case FormatKind::Hex3:
        case FormatKind::Hex4:
            return HexValue(text, HexWidthOf(kind));
        case FormatKind::GroupIndex:
            return GroupIndexHigh(text) * 256 + GroupIndexLow(text);
        default:
            return ScaledRaw(text, ScaleOf(kind)->factor);
    }
}

WriteValue ValueForWrite(std::string_view formatCode, std::string_view text) {
    if (ClassifyFormatCode(formatCode) == FormatKind::Foreign) {
        return {false, 0,
                "Format code \"" + std::string(formatCode) + "\" has no value conversion; nothing written"};
    }
    if (text.find_first_not_of(" \t") == std::string_view::npos) {
        return {false, 0, "The value box is empty; nothing written"};
    }
    if (IsValueMessage(text)) {
        return {false, 0, "The value box shows \"" + std::string(text) + "\"; nothing written"};
    }
    return {true, ParseValueText(formatCode, text), {}};
}
