#pragma once

#include <cstdint>
#include <string_view>

// The one reader of decimal numbers in texts from databases, files and edit boxes. Both functions read
// the way the C library does in the C locale (leading blanks, an optional sign, then the number up to
// the first other character) and never depend on the process locale, which a window toolkit may change.

// An integer like atoi: digits only; no digits give 0. Out-of-range values clamp to int32.
int32_t ParseDecimalPrefix(std::string_view text);

// A number like strtod: digits, ".", exponent; nothing readable gives 0. Out-of-range values give the
// largest double with the text's sign.
double ParseDecimalNumber(std::string_view text);
