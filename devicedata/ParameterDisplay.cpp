#include "devicedata/ParameterDisplay.h"

#include "devicedata/ValueFormat.h"

std::string DisplayParameterValue(const DeviceData& data, const ParameterRecord& record, int32_t raw) {
    auto texts = data.SelectTexts(record.registerAddress);
    if (!texts.empty() && raw >= 0 && static_cast<std::size_t>(raw) < texts.size()) {
        return texts[static_cast<std::size_t>(raw)]->text;
    }
    if (auto text = FormatRawValue(record.formatCode, raw, record.minimum, record.maximum)) return *text;
    return std::to_string(raw);
}

ValueRule ValueRuleOf(const DeviceData& data, const ParameterRecord& record) {
    return {record.formatCode, record.minimum, record.maximum,
            data.SelectTexts(record.registerAddress).size()};
}
