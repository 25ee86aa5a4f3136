/*
 * Reads a number from the start of a text without consulting the locale. Both parsers first strip
 * blanks and one sign, work on the unsigned rest, and apply the sign at the end.
 */
#include "devicedata/NumberScanner.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace {

struct SignedText {
    bool negative = false;
    std::string_view digits;  // what follows the blanks and the sign
};

SignedText SkipBlanksAndSign(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
    SignedText result;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        result.negative = text[pos] == '-';
        ++pos;
    }
    result.digits = text.substr(pos);
    return result;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

int32_t ParseDecimalPrefix(std::string_view text) {
    const SignedText number = SkipBlanksAndSign(text);
    int64_t value = 0;
    // One above the int32 maximum, because the magnitude of -2147483648 must still be
    // representable before negation.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (char c : number.digits) {
        if (!IsDigit(c)) break;
        // Once past the limit the value stops growing, so a long digit string cannot overflow
        // int64; the clamp below then settles the result.
        if (value <= kLimit) value = value * 10 + (c - '0');
    }
    if (number.negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

double ParseDecimalNumber(std::string_view text) {
    const SignedText number = SkipBlanksAndSign(text);
    // from_chars would accept "inf", "nan" and a second sign; strtod's decimal form starts with a digit or
    // "."
    if (number.digits.empty() || !(number.digits.front() == '.' || IsDigit(number.digits.front())))
        return 0.0;
    double value = 0.0;
    auto result = std::from_chars(number.digits.data(), number.digits.data() + number.digits.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves value unchanged when out of range, so it is set here: "-1e999" ends as
        // the negative largest double.
        value = std::numeric_limits<double>::max();
    } else if (result.ec != std::errc()) {
        // A lone "." passes the check above but holds no digits, and ends here.
        value = 0.0;
    }
    return number.negative ? -value : value;
}
