#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How a function code's 16-bit raw value is shown, checked and converted back, chosen by its format
// code text: "1" decimal, "2"/"3"/"4" hexadecimal of 2/3/4 digits, "5" five decimal digits each
// limited by the digits of minimum and maximum, "6" group.index ("%02X.%02d"), "0.1" to "0.0001"
// scaled decimals. Any other text is a foreign code that has no conversion.
enum class FormatKind {
    Foreign,
    Decimal,
    Hex2,
    Hex3,
    Hex4,
    Digits5,
    GroupIndex,
    Scaled1,
    Scaled2,
    Scaled3,
    Scaled4
};

FormatKind ClassifyFormatCode(std::string_view formatCode);

// Texts written into a value box instead of a value.
inline constexpr const char* kDataBaseError = "DataBase ERROR!";
inline constexpr const char* kValueTooSmall = "Value too small!";
inline constexpr const char* kValueTooLarge = "Value too large!";
inline constexpr const char* kInputNotFit = "Input not fit!";
inline constexpr const char* kInputError = "Input Error!";

// True when text is one of the five messages above.
bool IsValueMessage(std::string_view text);

// The display text of raw; "DataBase ERROR!" when raw lies outside minimum..maximum (except code "1",
// which shows any value). No text for a foreign code: the caller leaves the box as it is.
std::optional<std::string> FormatRawValue(std::string_view formatCode, int32_t raw, int32_t minimum,
                                          int32_t maximum);

// Result of checking an edited value box.
struct ValueCheck {
    enum class Outcome {
        Unchecked,  // foreign code: the box keeps its text
        Accepted,   // text is the tidied value (or the typed text for code "6")
        Refused,    // text is one of the messages
    };
    Outcome outcome = Outcome::Unchecked;
    std::string text;  // the text the box shows afterwards
};

// Runs the edit rules of formatCode on typed text; codes "2" to "4" test the whole value against
// minimum and maximum, code "5" each decimal digit against the digits of minimum and maximum.
// The whole text must be a number of the code's form (blanks around a decimal number are allowed);
// anything else ("abc", "12abc", "1,5", an empty box, "G1" for a hexadecimal code) is "Input Error!",
// so that no typed text is quietly read as another number. A text of the wrong length for codes "2"
// to "6" is "Input not fit!" as before.
ValueCheck ValidateValueText(std::string_view formatCode, std::string_view text, int32_t minimum,
                             int32_t maximum);

// The raw value a write carries for the text of a value box. No range test; unreadable text gives 0,
// and a foreign code gives 0.
int32_t ParseValueText(std::string_view formatCode, std::string_view text);

// The value for a write request, or the reason the write is refused. Refused: a foreign format code,
// an empty box, a box showing one of the messages, and a text that is not wholly a number of the
// code's form; with limits also a value outside them (refusal is then the check's message). Only a
// value that passes reaches a drive, never a 0 made from an unreadable text.
struct WriteValue {
    bool ok = false;
    int32_t raw = 0;
    std::string refusal;
};
WriteValue ValueForWrite(std::string_view formatCode, std::string_view text, int32_t minimum,
                         int32_t maximum);
// The same without a limit test, for a text that has already passed ValidateValueText with the
// code's limits.
WriteValue ValueForWrite(std::string_view formatCode, std::string_view text);

// What a code accepts from outside the drive: its format, its limits and, for a code that offers a
// select list, how many entries the list has (0: no list).
struct ValueRule {
    std::string formatCode;
    int32_t minimum = 0;
    int32_t maximum = 0;
    std::size_t listEntries = 0;
};

// The one rule by which every input takes a value for a code: a parameter cell, a monitor setting
// box, an imported or restored parameter set and a value copied across the matrix all ask here, so
// a text is rounded to the format the same way (12.37 is 12.4 for a "0.1" code) and refused with the
// same messages everywhere.
struct TakenValue {
    enum class Outcome {
        Untouched,  // an empty box, a box already showing a message, a code without a conversion
        Accepted,   // raw is the value to send, shown the tidied text the box shows afterwards
        Refused,    // shown is the message the box shows, refusal says why nothing is sent
    };
    Outcome outcome = Outcome::Untouched;
    int32_t raw = 0;
    std::string shown;
    std::string refusal;

    bool ok() const { return outcome == Outcome::Accepted; }
};

// A typed text. Untouched texts keep their text as shown and carry the reason nothing is sent.
TakenValue TakeValueText(const ValueRule& rule, std::string_view text);
// A raw register value (from a file or another station): within the limits and, for a list code, one
// of the list's entries ("Input not fit!" otherwise); a code whose limits reach below zero reads a
// 16-bit register value signed. shown is the value in the code's format.
TakenValue TakeRawValue(const ValueRule& rule, int32_t raw);
