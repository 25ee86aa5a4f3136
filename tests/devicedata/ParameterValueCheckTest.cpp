/*
 * Checks CheckParameterValue against device data filled by FillSmallInverter, one raw value for
 * each test. A case names a function code, the test looks up that code's record in a freshly
 * filled device, and the result must match the case's verdict. Select-list codes are judged by
 * their entries, the others by their limits.
 */
#include <gtest/gtest.h>

#include <string>

#include "devicedata/ParameterDisplay.h"
#include "tests/support/ParameterDevice.h"

namespace {

struct CheckCase {
    std::string name;
    const char* functionCode;
    int32_t raw;
    bool ok;
    std::string refusal;  // empty: any message
};

class ParameterValueCheck : public ::testing::TestWithParam<CheckCase> {};

// The check a value from another drive passes before it is written: select-list codes take only one of
// their entries, others only a value within the code's limits in its format.
TEST_P(ParameterValueCheck, AcceptsOnlyValuesTheCodeCanHold) {
    DeviceData device;
    test_support::FillSmallInverter(device, 1);
    const CheckCase& c = GetParam();
    const ParameterRecord* record = device.FindParameter(std::string_view(c.functionCode));
    // Stops here for an unknown function code, because the record is dereferenced in the next
    // step.
    ASSERT_NE(record, nullptr);
    const WriteValue checked = CheckParameterValue(device, *record, c.raw);
    EXPECT_EQ(checked.ok, c.ok);
    if (c.ok) {
        // An accepted value must come back unchanged; the check neither rounds nor rescales it.
        EXPECT_EQ(checked.raw, c.raw);
    } else {
        EXPECT_FALSE(checked.refusal.empty());
        if (!c.refusal.empty()) EXPECT_EQ(checked.refusal, c.refusal);
    }
}

// Both sides of a limit are covered: for F01.02 raw 500 passes and 501 is refused.
INSTANTIATE_TEST_SUITE_P(
    Values, ParameterValueCheck,
    ::testing::Values(CheckCase{"ListEntry", "F00.00", 2, true, ""},
                      CheckCase{"FirstListEntry", "F00.00", 0, true, ""},
                      CheckCase{"PastTheListsEnd", "F00.00", 7, false, kNotInListRefusal},
                      CheckCase{"NegativeListValue", "F00.00", -1, false, kNotInListRefusal},
                      CheckCase{"ScaledWithinLimits", "F00.01", 125, true, ""},
                      CheckCase{"ScaledAboveMaximum", "F00.01", 501, false, ""},
                      CheckCase{"DecimalAtMaximum", "F01.02", 500, true, ""},
                      CheckCase{"DecimalAboveMaximum", "F01.02", 501, false, ""},
                      CheckCase{"Hexadecimal", "F01.03", 0x1A2, true, ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
