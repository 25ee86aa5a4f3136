/*
 * Converts between a drive's raw integers and the texts a value box shows, with the format code
 * choosing the notation. A typed text passes through TakeValueText: UnwritableText stops what can
 * never be written, ValidateValueText checks form and limits and tidies the text, and
 * ParseValueText turns the tidied text into the raw value. TakeRawValue goes the other way round,
 * formatting a raw number and sending the result through the same text check. Nothing here keeps
 * state, so the outcome depends on the arguments alone.
 */
#include "devicedata/ValueFormat.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "devicedata/NumberScanner.h"

namespace {

// A shown number times factor is the raw value; decimals is only the count of digits printed after
// the point, so the two need not agree.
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
            // The default branches in FormatRawValue, ValidateValueText and ParseValueText
            // dereference this result unchecked. A new kind without a scale therefore needs its
            // own case in each of them.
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

// Reads exactly the first digits characters, high digit first: "1F" with 2 digits gives 1 * 16 +
// 15 = 31. The widths in use end at 4, so the value stays within 0 to 65535.
int32_t HexValue(std::string_view text, int digits) {
    int32_t value = 0;
    for (int i = 0; i < digits; ++i) value = value * 16 + HexDigitAt(text, static_cast<std::size_t>(i));
    return value;
}

// A group and index text such as "0A.12" has two hexadecimal digits, a point at position 2 and two
// decimal digits. This part gives 10, and GroupIndexLow gives 12.
int32_t GroupIndexHigh(std::string_view text) {
    return HexDigitAt(text, 0) * 16 + HexDigitAt(text, 1);
}
int32_t GroupIndexLow(std::string_view text) {
    return 10 * HexDigitAt(text, 3) + HexDigitAt(text, 4);
}

// Output beyond 63 characters would be cut silently; the numeric formats used here stay well below
// that.
std::string Printf(const char* format, auto... args) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// The range is tested before the cast because converting a double that does not fit int32_t is
// undefined. An infinite product, as from a huge typed exponent, ends at the nearest limit.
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

// Raw 1235 with factor 100 and two decimals reads "12.35"; with factor 1000 and four decimals it
// reads "1.2350".
std::string ScaledText(int32_t raw, const Scale& scale) {
    return Printf("%.*f", scale.decimals, static_cast<double>(raw) / scale.factor);
}

ValueCheck Accept(std::string text) {
    return {ValueCheck::Outcome::Accepted, std::move(text)};
}
ValueCheck Refuse(const char* message) {
    return {ValueCheck::Outcome::Refused, message};
}

// power is a power of ten: for 12345 and 100 the result is 123 % 10 = 3.
int32_t DigitAt(int32_t value, int32_t power) {
    return (value / power) % 10;
}

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDecimalDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Returns a view into the caller's text, so it must not outlive that text.
std::string_view WithoutBlanksAround(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view WithoutSign(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    return text;
}

// Removes the leading decimal digits; returns how many there were.
std::size_t TakeDigits(std::string_view& text) {
    std::size_t count = 0;
    while (count < text.size() && IsDecimalDigit(text[count])) ++count;
    text.remove_prefix(count);
    return count;
}

// [sign]digits, with blanks around.
bool IsWholeInteger(std::string_view text) {
    // Blanks go first and then a single sign, so " -5 " passes while "- 5" and "+-5" do not.
    text = WithoutSign(WithoutBlanksAround(text));
    // Demanding that nothing is left refuses "12abc", which ParseDecimalPrefix alone would read as
    // 12.
    return TakeDigits(text) > 0 && text.empty();
}

// [sign]digits[.digits] or [sign].digits, then an optional exponent, with blanks around.
bool IsWholeDecimalNumber(std::string_view text) {
    text = WithoutSign(WithoutBlanksAround(text));
    std::size_t digits = TakeDigits(text);
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        digits += TakeDigits(text);
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" pass but a lone "."
    // does not.
    if (digits == 0) return false;
    if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
        text = WithoutSign(text.substr(1));
        if (TakeDigits(text) == 0) return false;
    }
    return text.empty();
}

// An empty text passes, so callers test the length first.
bool AllOf(std::string_view text, bool (*test)(char)) {
    for (char c : text) {
        if (!test(c)) return false;
    }
    return true;
}

// The message for a text that is not wholly a number of the code's form, or none. The length test of
// codes "2" to "6" comes first, as it always has.
const char* FormProblem(FormatKind kind, std::string_view text) {
    switch (kind) {
        case FormatKind::Foreign:
            return nullptr;
        case FormatKind::Decimal:
            return IsWholeInteger(text) ? nullptr : kInputError;
        case FormatKind::Hex2:
        case FormatKind::Hex3:
        case FormatKind::Hex4:
            // Blanks are not trimmed for the fixed-width codes: " 1F" has three characters and
            // does not fit code "2".
            if (text.size() != static_cast<std::size_t>(HexWidthOf(kind))) return kInputNotFit;
            return AllOf(text, IsHexDigit) ? nullptr : kInputError;
        case FormatKind::Digits5:
            if (text.size() != 5) return kInputNotFit;
            return AllOf(text, IsDecimalDigit) ? nullptr : kInputError;
        case FormatKind::GroupIndex:
            if (text.size() != 5) return kInputNotFit;
            if (text[2] != '.') return kInputError;
            return IsHexDigit(text[0]) && IsHexDigit(text[1]) && IsDecimalDigit(text[3]) &&
                           IsDecimalDigit(text[4])
                       ? nullptr
                       : kInputError;
        default:
            return IsWholeDecimalNumber(text) ? nullptr : kInputError;
    }
}

// What no write may carry whatever the code: no conversion, an empty box, a box showing a message.
std::optional<WriteValue> UnwritableText(std::string_view formatCode, std::string_view text) {
    // The foreign code is tested first, so its message wins even when the box is empty as well.
    if (ClassifyFormatCode(formatCode) == FormatKind::Foreign) {
        return WriteValue{
            false, 0,
            "Format code \"" + std::string(formatCode) + "\" has no value conversion; nothing written"};
    }
    if (text.find_first_not_of(" \t") == std::string_view::npos) {
        return WriteValue{false, 0, "The value box is empty; nothing written"};
    }
    // A message left in the box would fail the form check anyway. Catching it here lets
    // TakeValueText report Untouched and keep the box's text instead of replacing it with another
    // error.
    if (IsValueMessage(text)) {
        return WriteValue{false, 0, "The value box shows \"" + std::string(text) + "\"; nothing written"};
    }
    return std::nullopt;
}

}  // namespace

// The comparison is exact: "0.10" or "1 " is Foreign, although it looks like a known code.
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
    // Plain decimals are shown even outside the limits; the other known codes give the data base
    // error message there.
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
            // The high part is printed in hexadecimal and the low byte in decimal: 2572 is 10 *
            // 256 + 12 and reads "0A.12". A low byte above 99 takes three digits, which makes the
            // text too long for the form check.
            return Printf("%02X.%02d", static_cast<unsigned>(raw >> 8), raw & 255);
        default:
            return ScaledText(raw, *ScaleOf(kind));
    }
}

ValueCheck ValidateValueText(std::string_view formatCode, std::string_view text, int32_t minimum,
                             int32_t maximum) {
    FormatKind kind = ClassifyFormatCode(formatCode);
    // The form is settled before any parsing, because the parsers below are lenient: they stop at
    // a strange character or count it as 0.
    if (const char* problem = FormProblem(kind, text)) return Refuse(problem);
    switch (kind) {
        case FormatKind::Foreign:
            return {ValueCheck::Outcome::Unchecked, std::string(text)};
        case FormatKind::Decimal: {
            int32_t value = ParseDecimalPrefix(text);
            if (value < minimum) return Refuse(kValueTooSmall);
            if (value > maximum) return Refuse(kValueTooLarge);
            // The accepted text is rebuilt from the number, so " +007 " comes back as "7".
            return Accept(Printf("%d", value));
        }
        case FormatKind::Hex2:
        case FormatKind::Hex3:
        case FormatKind::Hex4: {
            int width = HexWidthOf(kind);
            int32_t value = HexValue(text, width);
            if (value > maximum) return Refuse(kValueTooLarge);
            if (value < minimum) return Refuse(kValueTooSmall);
            return Accept(Printf("%0*X", width, static_cast<unsigned>(value)));
        }
        case FormatKind::Digits5: {
            int32_t value = ParseDecimalPrefix(text);
            // Each decimal digit is held to the same digit of the limits, starting with the units.
            // With a maximum of 11111, "00200" is too large because its hundreds digit is 2,
            // although 200 is below 11111.
            for (int32_t power = 1; power <= 10000; power *= 10) {
                int32_t digit = DigitAt(value, power);
                if (digit < DigitAt(minimum, power)) return Refuse(kValueTooSmall);
                if (digit > DigitAt(maximum, power)) return Refuse(kValueTooLarge);
            }
            return Accept(Printf("%05d", value));
        }
        case FormatKind::GroupIndex: {
            int32_t high = GroupIndexHigh(text);
            int32_t low = GroupIndexLow(text);
            // The two parts are limited separately. With a maximum of 2572 ("0A.12"), "01.20" is
            // refused for its low part 20, although its raw value 276 is smaller.
            if (high > (maximum >> 8) || low > (maximum & 255)) return Refuse(kValueTooLarge);
            if (high < (minimum >> 8) || low < (minimum & 255)) return Refuse(kValueTooSmall);
            return Accept(std::string(text));
        }
        default: {
            Scale scale = *ScaleOf(kind);
            int32_t value = ScaledRaw(text, scale.factor);
            // Limits are in raw units and apply after rounding: with code "0.01" and a maximum of
            // 5000, "50.004" becomes 5000 and passes as "50.00".
            if (value < minimum) return Refuse(kValueTooSmall);
            if (value > maximum) return Refuse(kValueTooLarge);
            return Accept(ScaledText(value, scale));
        }
    }
}

// Checks neither form nor limits, so a text must have passed FormProblem first. The 0 for a
// foreign code is no real value; the write paths refuse such codes before they get here.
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
            // Inverse of the group and index format: "0A.12" gives 10 * 256 + 12 = 2572.
            return GroupIndexHigh(text) * 256 + GroupIndexLow(text);
        default:
            return ScaledRaw(text, ScaleOf(kind)->factor);
    }
}

WriteValue ValueForWrite(std::string_view formatCode, std::string_view text, int32_t minimum,
                         int32_t maximum) {
    // The 0 list entries switch off the position check, leaving only format and limits.
    const TakenValue taken = TakeValueText({std::string(formatCode), minimum, maximum, 0}, text);
    return {taken.ok(), taken.raw, taken.refusal};
}

// Without limits only the form is checked, and the raw value comes from the text as typed, not
// from a tidied one.
WriteValue ValueForWrite(std::string_view formatCode, std::string_view text) {
    if (auto refused = UnwritableText(formatCode, text)) return *refused;
    if (const char* problem = FormProblem(ClassifyFormatCode(formatCode), text)) return {false, 0, problem};
    return {true, ParseValueText(formatCode, text), {}};
}

TakenValue TakeValueText(const ValueRule& rule, std::string_view text) {
    if (auto refused = UnwritableText(rule.formatCode, text)) {
        return {TakenValue::Outcome::Untouched, 0, std::string(text), refused->refusal};
    }
    const ValueCheck check = ValidateValueText(rule.formatCode, text, rule.minimum, rule.maximum);
    // Unchecked cannot arrive here, since UnwritableText has already turned foreign codes away.
    if (check.outcome != ValueCheck::Outcome::Accepted) {
        return {TakenValue::Outcome::Refused, 0, check.text, check.text};
    }
    // The tidied text is what the box shows afterwards, so the write carries what the user sees.
    const int32_t raw = ParseValueText(rule.formatCode, check.text);
    // Entries are numbered from 0, so with 3 entries raw 3 is refused even when the limits allow
    // it.
    if (rule.listEntries > 0 && (raw < 0 || static_cast<std::size_t>(raw) >= rule.listEntries)) {
        return {TakenValue::Outcome::Refused, 0, kInputNotFit, kInputNotFit};
    }
    return {TakenValue::Outcome::Accepted, raw, check.text, {}};
}

// The sign is restored before the limits are compared: with a minimum of -100, a register reading
// of 65531 becomes -5 and can pass. A raw value that is already negative is left as it is.
TakenValue TakeRawValue(const ValueRule& rule, int32_t raw) {
    // A register holds 16 bits; a code whose limits reach below zero reads them signed.
    if (rule.minimum < 0 && raw > 0x7FFF && raw <= 0xFFFF) raw = static_cast<int16_t>(raw);
    if (raw < rule.minimum) return {TakenValue::Outcome::Refused, 0, kValueTooSmall, kValueTooSmall};
    if (raw > rule.maximum) return {TakenValue::Outcome::Refused, 0, kValueTooLarge, kValueTooLarge};
    if (rule.listEntries > 0) {
        if (raw < 0 || static_cast<std::size_t>(raw) >= rule.listEntries) {
            return {TakenValue::Outcome::Refused, 0, kInputNotFit, kInputNotFit};
        }
        // An enumerated value is shown as its position in plain decimal, without consulting the
        // format code.
        return {TakenValue::Outcome::Accepted, raw, std::to_string(raw), {}};
    }
    const auto shown = FormatRawValue(rule.formatCode, raw, rule.minimum, rule.maximum);
    // A foreign code is accepted here once the limits hold, whereas TakeValueText leaves such a
    // value untouched.
    if (!shown) return {TakenValue::Outcome::Accepted, raw, std::to_string(raw), {}};
    // Codes whose limits apply per digit or per part hold the value only if its shown form passes them.
    const TakenValue asText = TakeValueText(rule, *shown);
    // The text must be accepted and lead back to the same raw value. With code "6" and limits 0 to
    // 511, raw 356 is within range but reads "01.100", six characters instead of five, and is
    // refused as not fitting.
    if (asText.outcome == TakenValue::Outcome::Refused || (asText.ok() && asText.raw != raw)) {
        return {TakenValue::Outcome::Refused, 0, asText.ok() ? kInputNotFit : asText.shown,
                asText.ok() ? kInputNotFit : asText.refusal};
    }
    return {TakenValue::Outcome::Accepted, raw, *shown, {}};
}
