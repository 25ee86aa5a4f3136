// The check a parameters file's value text passes before restore or diff uses it.
#include <gtest/gtest.h>

#include "cli/Differences.h"

namespace {
struct FileValueCase {
    const char* formatCode;
    int32_t minimum;
    int32_t maximum;
    const char* text;
    bool ok;
    uint16_t raw;  // when ok
};

TEST(FileValue, TakesOnlyAWholeRawValueWithinTheCodesLimits) {
    const std::vector<FileValueCase> cases{
        {"1", 0, 100, "100", true, 100},
        {"1", 0, 100, " 7 ", true, 7},
        {"1", 0, 100, "101", false, 0},
        {"0.01", 15, 51200, "2100", true, 2100},  // a scaled code still holds its raw value
        {"0.01", 15, 51200, "21.00", false, 0},
        {"2", 0, 255, "16", true, 16},  // raw, never read as hexadecimal
        {"2", 0, 255, "0x10", false, 0},
        // Limits below zero: the 16-bit register reads signed, in either spelling.
        {"1", -100, 100, "65436", true, 65436},
        {"1", -100, 100, "-100", true, 65436},
        {"1", -100, 100, "65435", false, 0},
        {"1", -100, 100, "32768", false, 0},
        {"5", 0, 11111, "10101", true, 10101},
        {"5", 0, 11111, "10102", false, 0},
        {"6", 256, 3939, "515", true, 515},
        {"1", 0, 65535, "-1", false, 0},
        {"1", 0, 65535, "+", false, 0},
    };
    for (const FileValueCase& c : cases) {
        ParameterRecord record;
        record.formatCode = c.formatCode;
        record.minimum = c.minimum;
        record.maximum = c.maximum;
        const FileValue value = CheckFileValue(record, c.text);
        EXPECT_EQ(value.ok, c.ok) << c.formatCode << " \"" << c.text << "\": " << value.problem;
        if (c.ok) {
            EXPECT_EQ(value.raw, c.raw) << c.text;
        }
        EXPECT_EQ(value.problem.empty(), c.ok) << c.text;
    }
}
}  // namespace
