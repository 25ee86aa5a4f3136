#pragma once

#include <cstdint>
#include <string>

#include "devicedata/DeviceData.h"

// The text a function code's raw value is shown as outside the window (command-line tool, reports):
// the enumerated text when the function code has select-list entries and raw is one of their
// positions, otherwise the format code's display text, and plain decimal for a foreign format code.
std::string DisplayParameterValue(const DeviceData& data, const ParameterRecord& record, int32_t raw);
