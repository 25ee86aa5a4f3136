#pragma once

#include <cstdint>
#include <string>

#include "devicedata/DeviceData.h"
#include "devicedata/ValueFormat.h"

// The text a function code's raw value is shown as outside the window (command-line tool, reports):
// the enumerated text when the function code has select-list entries and raw is one of their
// positions, otherwise the format code's display text, and plain decimal for a foreign format code.
std::string DisplayParameterValue(const DeviceData& data, const ParameterRecord& record, int32_t raw);

// Whether raw may be written to the function code as a value taken from elsewhere (another drive's cell):
// a code with select-list entries takes only one of their positions (refused with kNotInListRefusal); any
// other code only a value its format shows that passes the same format and limit check a typed value
// passes on the parameter page (refused with that check's message). Nothing is sent for a refusal.
inline constexpr const char* kNotInListRefusal = "not in list";
WriteValue CheckParameterValue(const DeviceData& data, const ParameterRecord& record, int32_t raw);

// The rule a value for the function code must pass, from wherever it comes (TakeValueText,
// TakeRawValue): its format, its limits and the number of its select-list entries.
ValueRule ValueRuleOf(const DeviceData& data, const ParameterRecord& record);
