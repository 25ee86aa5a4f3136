#pragma once

#include <cstdint>
#include <string>

#include "devicedata/DeviceData.h"
#include "devicedata/ValueFormat.h"

// The text a function code's raw value is shown as outside the window (command-line tool, reports):
// the enumerated text when the function code has select-list entries and raw is one of their
// positions, otherwise the format code's display text, and plain decimal for a foreign format code.
std::string DisplayParameterValue(const DeviceData& data, const ParameterRecord& record, int32_t raw);

// The rule a value for the function code must pass, from wherever it comes (TakeValueText,
// TakeRawValue): its format, its limits and the number of its select-list entries.
ValueRule ValueRuleOf(const DeviceData& data, const ParameterRecord& record);
