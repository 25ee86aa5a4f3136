/*
 * Pins down how raw register values and their text forms are converted, checked and refused for
 * each format code. The tests go from showing a raw value, through checking typed text and parsing
 * it, to the calls that decide whether a value may be written at all. Most of them loop over a
 * table in which a row holds the format code, the input, the limits where they apply and the
 * expected result. The message texts are part of the contract, since the same strings are also
 * recognised when they come back as input.
 */
#include <gtest/gtest.h>

#include "devicedata/ValueFormat.h"

namespace {

// Short names for the table rows below. Unchecked is the answer to a format code the check does
// not know, and is neither an acceptance nor a refusal.
constexpr auto kUnchecked = ValueCheck::Outcome::Unchecked;
constexpr auto kAccepted = ValueCheck::Outcome::Accepted;
constexpr auto kRefused = ValueCheck::Outcome::Refused;

// The limits are given as raw values, not as shown ones: for "0.1" a maximum of 1000 stands for
// 100.0.
struct FormatCase {
    const char* code;
    int32_t raw;
    int32_t minimum;
    int32_t maximum;
    const char* shown;  // nullptr: foreign code, the box keeps its text
};

TEST(FormatRawValue, ShowsRawValuesByFormatCode) {
    // Code "6" shows the high byte in hexadecimal and the low byte in decimal, so 0x1FF gives
    // "01.255". Code "0.0001" shows thousandths with four decimals: raw 123 becomes "0.1230" and
    // raw 5 becomes "0.0050". Codes must match exactly, which is why "0.1 " with a trailing blank
    // counts as foreign.
    const FormatCase cases[] = {
        {"1", 150, 0, 200, "150"},
        {"1", 500, 0, 200, "500"},      // no range test for "1"
        {"1", 65436, 0, 100, "65436"},  // a read value is not sign-extended
        {"2", 10, 0, 255, "0A"},
        {"3", 10, 0, 4095, "00A"},
        {"4", 0x1A2, 0, 0xFFFF, "01A2"},
        {"5", 203, 0, 99999, "00203"},
        {"6", 0x102, 0, 0x0F63, "01.02"},
        {"6", 0x1FF, 0, 0xFFFF, "01.255"},
        {"0.1", 123, 0, 1000, "12.3"},
        {"0.01", 123, 0, 1000, "1.23"},
        {"0.001", 123, 0, 1000, "0.123"},
        {"0.0001", 123, 0, 1000, "0.1230"},
        {"0.0001", 5, 0, 1000, "0.0050"},
        {"0.1", 0, 0, 10, "0.0"},
        {"0.01", 65436, 0, 50000, "DataBase ERROR!"},
        {"2", 256, 0, 255, "DataBase ERROR!"},
        {"3", 5, 6, 10, "DataBase ERROR!"},
        {"4", -1, 0, 10, "DataBase ERROR!"},
        {"5", 3, 4, 10, "DataBase ERROR!"},
        {"6", 0x1000, 0, 0x0F63, "DataBase ERROR!"},
        {"0.1", 1001, 0, 1000, "DataBase ERROR!"},
        {"0.001", -1, 0, 1000, "DataBase ERROR!"},
        {"0.0001", 1001, 0, 1000, "DataBase ERROR!"},
        {"7", 1, 0, 10, nullptr},
        {"", 1, 0, 10, nullptr},
        {"0.1 ", 1, 0, 10, nullptr},
    };
    for (const auto& c : cases) {
        auto shown = FormatRawValue(c.code, c.raw, c.minimum, c.maximum);
        // A foreign code yields an empty optional and not an empty string, so a caller can tell
        // "leave the box alone" from "show nothing".
        if (c.shown == nullptr) {
            EXPECT_FALSE(shown.has_value()) << "code '" << c.code << "'";
        } else {
            // Must be an ASSERT: the optional is dereferenced next. A failure here also ends the
            // loop, so later rows are not run.
            ASSERT_TRUE(shown.has_value()) << "code '" << c.code << "'";
            EXPECT_EQ(*shown, c.shown) << "code '" << c.code << "' raw " << c.raw;
        }
    }
}

// Here the result has two parts: the outcome and the text the box holds afterwards, which is the
// tidied value, the message or, for a foreign code, the typed text.
struct ValidateCase {
    const char* code;
    const char* typed;
    int32_t minimum;
    int32_t maximum;
    ValueCheck::Outcome outcome;
    const char* boxText;
};

TEST(ValidateValueText, EditRulesByFormatCode) {
    // Refusals have an order. For the fixed-length codes a wrong length gives "Input not fit!"
    // first, then a bad character gives "Input Error!", and only a readable value is held to the
    // limits. Scaled decimals are rounded before the range test: "100.05" under "0.1" is 1000.5
    // tenths, becomes 1001 and so exceeds 1000.
    const ValidateCase cases[] = {
        // "1": decimal integer, range test, retyped.
        {"1", "  +42 ", 0, 100, kAccepted, "42"},
        {"1", "-5", 0, 100, kRefused, "Value too small!"},
        {"1", "101", 0, 100, kRefused, "Value too large!"},
        // Only a whole number passes: no typed text is read as another number.
        {"1", "abc", 0, 100, kRefused, "Input Error!"},
        {"1", "12abc", 0, 100, kRefused, "Input Error!"},
        {"1", "1,5", 0, 100, kRefused, "Input Error!"},
        {"1", "", 0, 100, kRefused, "Input Error!"},
        {"1", "-", 0, 100, kRefused, "Input Error!"},
        {"1", "600", 0, 500, kRefused, "Value too large!"},
        // "2" to "4": exact length, whole hexadecimal value against minimum and maximum.
        {"2", "G1", 0, 255, kRefused, "Input Error!"},  // G is no hexadecimal digit
        {"2", "a", 0, 255, kRefused, "Input not fit!"},
        {"2", "ff", 0, 0xF0, kRefused, "Value too large!"},
        {"2", "0f", 0x10, 0xF0, kRefused, "Value too small!"},
        {"2", "3a", 0, 0xFF, kAccepted, "3A"},
        {"3", "1A", 0, 0xFFF, kRefused, "Input not fit!"},
        {"3", "1a2", 0, 0x3FF, kAccepted, "1A2"},
        {"3", "400", 0, 0x3FF, kRefused, "Value too large!"},
        {"4", "01a2", 0, 0xFFFF, kAccepted, "01A2"},
        {"4", "1A2", 0, 0xFFFF, kRefused, "Input not fit!"},
        {"4", "0000", 1, 0xFFFF, kRefused, "Value too small!"},
        // Whole-value test: 0x2F is within 0x10..0x31 even though its low digit F is above 1.
        {"2", "2F", 0x10, 0x31, kAccepted, "2F"},
        // "5": exact length, each decimal digit within the digits of minimum and maximum.
        {"5", "03000", 0, 2111, kRefused, "Value too large!"},
        {"5", "02011", 0, 2111, kAccepted, "02011"},
        {"5", "00020", 0, 2111, kRefused, "Value too large!"},    // tens digit 2 above 1
        {"5", "10000", 0, 2111, kRefused, "Value too large!"},    // ten-thousands digit above 0
        {"5", "00000", 10, 22222, kRefused, "Value too small!"},  // tens digit 0 below 1
        {"5", "0201", 0, 2111, kRefused, "Input not fit!"},
        {"5", "22222", 0, 22222, kAccepted, "22222"},
        {"5", "0201x", 0, 2111, kRefused, "Input Error!"},
        {"5", " 0201", 0, 2111, kRefused, "Input Error!"},
        // "6": exact length, "." third, group and index tested separately, text kept.
        {"6", "12.05", 0, 0x1263, kAccepted, "12.05"},
        {"6", "1205", 0, 0x1263, kRefused, "Input not fit!"},
        {"6", "12,05", 0, 0x1263, kRefused, "Input Error!"},
        {"6", "13.05", 0, 0x1263, kRefused, "Value too large!"},
        {"6", "02.50", 0, 0x0F31, kRefused, "Value too large!"},  // index 50 above 49
        {"6", "00.05", 0x0101, 0x0F63, kRefused, "Value too small!"},
        {"6", "0f.10", 0, 0x0F63, kAccepted, "0f.10"},
        {"6", "0f.1a", 0, 0x0F63, kRefused, "Input Error!"},  // the index is decimal
        {"6", "x1.10", 0, 0x0F63, kRefused, "Input Error!"},
        // Scaled decimals: range test on the raw value, retyped with the code's decimals.
        {"0.1", "0.7", 0, 1000, kAccepted, "0.7"},
        {"0.1", "12.37", 0, 1000, kAccepted, "12.4"},
        {"0.1", "12.34", 0, 1000, kAccepted, "12.3"},
        {"0.1", "12.35", 0, 1000, kAccepted, "12.4"},
        {"0.1", "100.05", 0, 1000, kRefused, "Value too large!"},
        {"0.1", "-0.1", 0, 1000, kRefused, "Value too small!"},
        {"0.01", " 5", 0, 50000, kAccepted, "5.00"},
        {"0.01", "1e1", 0, 50000, kAccepted, "10.00"},
        {"0.01", "x", 0, 50000, kRefused, "Input Error!"},
        {"0.01", "1,5", 0, 50000, kRefused, "Input Error!"},
        {"0.01", "12.5abc", 0, 50000, kRefused, "Input Error!"},
        {"0.01", "1e", 0, 50000, kRefused, "Input Error!"},
        {"0.01", ".", 0, 50000, kRefused, "Input Error!"},
        {"0.01", "", 0, 50000, kRefused, "Input Error!"},
        {"0.01", ".5 ", 0, 50000, kAccepted, "0.50"},
        {"0.001", "0.1234", 0, 1000, kAccepted, "0.123"},
        {"0.0001", "0.12345", 0, 1000, kAccepted, "0.1230"},
        {"0.0001", "1.0005", 0, 1000, kRefused, "Value too large!"},
        // Foreign code: nothing happens.
        {"8", "abc", 0, 10, kUnchecked, "abc"},
    };
    for (const auto& c : cases) {
        // The row text goes in exactly as typed, blanks included, because the cases depend on
        // them: " 5" is accepted for "0.01" while " 0201" is refused for "5".
        ValueCheck check = ValidateValueText(c.code, c.typed, c.minimum, c.maximum);
        EXPECT_EQ(check.outcome, c.outcome) << "code '" << c.code << "' text '" << c.typed << "'";
        EXPECT_EQ(check.text, c.boxText) << "code '" << c.code << "' text '" << c.typed << "'";
    }
}

// There are no limits and no outcome here, since the parser returns a bare number whatever the
// text is.
struct ParseCase {
    const char* code;
    const char* text;
    int32_t raw;
};

TEST(ParseValueText, TextToRawForAWrite) {
    // Parsing is lenient where the check is strict. " -20x" gives -20 because the number ends at
    // the first unfit character, and in "G1" the bad digit counts as 0, leaving 0x01. Halves round
    // away from zero: "-1.25" under "0.1" is -12.5 tenths and becomes -13.
    const ParseCase cases[] = {
        {"1", "150", 150},       {"1", " -20x", -20},
        {"5", "02011", 2011},    {"2", "0A", 0x0A},
        {"2", "G1", 0x01},       {"2", "A", 0xA0},  // a missing character counts as 0
        {"3", "1a2", 0x1A2},     {"4", "01A2", 0x01A2},
        {"4", "01A2FF", 0x01A2},                                // only the first four characters
        {"6", "12.05", 0x1205},  {"6", "01.255", 0x0100 + 25},  // characters 4 and 5 only
        {"0.1", "0.7", 7},       {"0.1", "12.37", 124},
        {"0.1", "-1.25", -13},   {"0.01", "50", 5000},
        {"0.001", "0.0005", 1},  {"0.0001", "0.1230", 123},
        {"0.0001", "abc", 0},    {"9", "123", 0},
    };
    for (const auto& c : cases) {
        // An unreadable text and a foreign code both give 0, the same as a real zero. A caller
        // that is about to write needs ValueForWrite to tell them apart.
        EXPECT_EQ(ParseValueText(c.code, c.text), c.raw) << "code '" << c.code << "' text '" << c.text << "'";
    }
}

// The two-argument form, without limits. It must tell a genuine "0", which is sent, from texts
// that would merely parse to 0, such as an empty box or one still showing a message.
TEST(ValueForWrite, RefusesWhatWouldOtherwiseSendZero) {
    struct Case {
        const char* code;
        const char* text;
        bool ok;
        int32_t raw;
    };
    // The five message texts are those the format and check functions put into a box, so a box
    // left in its error state cannot be written as a value.
    const Case cases[] = {
        {"0.1", "12.3", true, 123},
        {"6", "12.05", true, 0x1205},
        {"1", "0", true, 0},
        {"X1", "12", false, 0},
        {"1", "", false, 0},
        {"1", "   ", false, 0},
        {"0.1", "Value too small!", false, 0},
        {"1", "Value too large!", false, 0},
        {"3", "Input not fit!", false, 0},
        {"6", "Input Error!", false, 0},
        {"0.01", "DataBase ERROR!", false, 0},
    };
    for (const auto& c : cases) {
        WriteValue value = ValueForWrite(c.code, c.text);
        EXPECT_EQ(value.ok, c.ok) << "code '" << c.code << "' text '" << c.text << "'";
        EXPECT_EQ(value.raw, c.raw) << "code '" << c.code << "' text '" << c.text << "'";
        // A refusal text is present exactly when the value is refused, so either field can be used
        // to decide.
        EXPECT_EQ(value.refusal.empty(), c.ok) << value.refusal;
    }
    // For an unknown format the refusal quotes the code, so the user can see which one was not
    // understood.
    EXPECT_NE(ValueForWrite("X1", "12").refusal.find("\"X1\""), std::string::npos);
}

// A write carries a value only when the whole text is a number of the code's form within the limits;
// otherwise the refusal is the message the box shows for it.
TEST(ValueForWrite, WithLimitsSendsOnlyWholeValidValues) {
    struct Case {
        const char* code;
        const char* text;
        int32_t minimum;
        int32_t maximum;
        int32_t raw;          // when sent
        const char* refusal;  // else the check's message (or empty for the plain refusals)
    };
    // Three kinds of row: a null refusal means the value is sent, a text means that exact message,
    // and an empty text means that some message must be there but its wording is left open.
    const Case cases[] = {
        {"0.01", "12.34", 0, 50000, 1234, nullptr},
        {"0.1", "12.37", 0, 1000, 124, nullptr},  // the tidied 12.4 is what is sent
        {"1", " 42 ", 0, 100, 42, nullptr},
        {"6", "12.05", 0, 0x1263, 0x1205, nullptr},
        {"0.01", "abc", 0, 50000, 0, "Input Error!"},
        {"0.01", "12abc", 0, 50000, 0, "Input Error!"},
        {"0.01", "1,5", 0, 50000, 0, "Input Error!"},
        {"1", "600", 0, 500, 0, "Value too large!"},
        {"1", "-1", 0, 500, 0, "Value too small!"},
        {"3", "1A", 0, 0xFFF, 0, "Input not fit!"},
        {"1", "", 0, 500, 0, ""},
        {"1", "Input Error!", 0, 500, 0, ""},
        {"Q", "12", 0, 500, 0, ""},
    };
    for (const auto& c : cases) {
        // Adds the code and text to a failure of any check in this pass, so the checks below need
        // no message of their own.
        SCOPED_TRACE(std::string("code '") + c.code + "' text '" + c.text + "'");
        const WriteValue value = ValueForWrite(c.code, c.text, c.minimum, c.maximum);
        EXPECT_EQ(value.ok, c.refusal == nullptr);
        // Holds for refused rows too: raw must then be 0 and not a partly parsed number, such as
        // 12 for "12abc".
        EXPECT_EQ(value.raw, c.raw);
        // The null test must come first, as the second condition reads the first character.
        if (c.refusal != nullptr && *c.refusal != '\0') {
            EXPECT_EQ(value.refusal, c.refusal);
        }
        if (c.refusal != nullptr) {
            EXPECT_FALSE(value.refusal.empty());
        }
    }
    // Without limits the text must still be wholly a number of the code's form.
    EXPECT_EQ(ValueForWrite("0.01", "12abc").refusal, "Input Error!");
    // With no limits given, 600 is sent, although the table above refuses it for a maximum of 500.
    EXPECT_EQ(ValueForWrite("1", "600").raw, 600);
}

// A raw value from a file or another station is held to the same limits and list as a typed one.
struct RawCase {
    const char* name;
    // Format code, minimum, maximum and number of list entries. A count of 0 means there is no
    // list; a count of 3 allows the values 0 to 2.
    ValueRule rule;
    int32_t raw;
    TakenValue::Outcome outcome;
    int32_t taken;      // when accepted
    const char* shown;  // the tidied text, or the message
};

// One test for each row, so a failure carries the row's name and does not hide the others.
class TakeRawValueTest : public ::testing::TestWithParam<RawCase> {};

TEST_P(TakeRawValueTest, HoldsFileValuesToTheCodesRule) {
    const RawCase& c = GetParam();
    const TakenValue value = TakeRawValue(c.rule, c.raw);
    EXPECT_EQ(value.outcome, c.outcome);
    EXPECT_EQ(value.shown, c.shown);
    // The number is compared only when it was taken. For a refused row the 0 in the table is a
    // filler that is not checked.
    if (value.ok()) {
        EXPECT_EQ(value.raw, c.taken);
    } else {
        // The message appears twice in a refused result, as the shown text and as the refusal, and
        // both must agree.
        EXPECT_EQ(value.refusal, c.shown);
    }
}

// Aliases for the two outcomes used by the rows below. The third one, Untouched, is written out in
// full where the text test needs it.
constexpr auto kTaken = TakenValue::Outcome::Accepted;
constexpr auto kNotTaken = TakenValue::Outcome::Refused;

// With a negative minimum the register is read as signed: 0xFFFF within -100 to 100 is taken as
// -1. Digit-wise limits hold here as well: 20 lies between 0 and 11111, but its tens digit 2 is
// above 1.
INSTANTIATE_TEST_SUITE_P(
    Values, TakeRawValueTest,
    ::testing::Values(RawCase{"Tenths", {"0.1", 0, 5000, 0}, 124, kTaken, 124, "12.4"},
                      RawCase{"AboveMaximum", {"0.1", 0, 5000, 0}, 5001, kNotTaken, 0, "Value too large!"},
                      RawCase{"BelowMinimum", {"1", 10, 50, 0}, 9, kNotTaken, 0, "Value too small!"},
                      RawCase{"SignedRegister", {"1", -100, 100, 0}, 0xFFFF, kTaken, -1, "-1"},
                      RawCase{"ListEntry", {"1", 0, 9, 3}, 2, kTaken, 2, "2"},
                      RawCase{"NotInList", {"1", 0, 9, 3}, 3, kNotTaken, 0, "Input not fit!"},
                      RawCase{"DigitAboveItsLimit", {"5", 0, 11111, 0}, 20, kNotTaken, 0, "Value too large!"},
                      RawCase{"DigitsWithinLimits", {"5", 0, 11111, 0}, 10101, kTaken, 10101, "10101"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every text input goes through one rule: the same rounding and the same messages.
TEST(TakeValueText, RoundsToTheFormatAndRefusesWithTheCheckMessages) {
    struct Case {
        ValueRule rule;
        const char* text;
        TakenValue::Outcome outcome;
        int32_t raw;
        const char* shown;
    };
    // Rounding comes before the limits: "50.06" under "0.1" becomes 501 tenths, which is above
    // 500. A list narrows the range further: 3 lies within 0 to 9 but is not one of the three
    // entries. An empty box, or one still showing a message, is Untouched and keeps its text.
    const Case cases[] = {
        {{"0.1", 0, 5000, 0}, "12.37", kTaken, 124, "12.4"},
        {{"0.01", 0, 5000, 0}, "12.345", kTaken, 1235, "12.35"},
        {{"0.1", 0, 500, 0}, "50.06", kNotTaken, 0, "Value too large!"},
        {{"1", 0, 9, 3}, "3", kNotTaken, 0, "Input not fit!"},
        {{"1", 0, 9, 3}, "2", kTaken, 2, "2"},
        {{"0.1", 0, 500, 0}, "", TakenValue::Outcome::Untouched, 0, ""},
        {{"0.1", 0, 500, 0}, "Input Error!", TakenValue::Outcome::Untouched, 0, "Input Error!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("code '") + c.rule.formatCode + "' text '" + c.text + "'");
        const TakenValue value = TakeValueText(c.rule, c.text);
        EXPECT_EQ(value.outcome, c.outcome);
        EXPECT_EQ(value.raw, c.raw);
        EXPECT_EQ(value.shown, c.shown);
        // Ties the two ways of asking together for all three outcomes: a reason is given exactly
        // when ok() is false.
        EXPECT_EQ(value.refusal.empty(), value.ok());
    }
}

}  // namespace
