/*
 * Decides from a parameter's record how its raw value is shown and whether it may be written.
 * Select-list entries come first, with raw as a position counted from 0; the format code and
 * limits in ValueFormat apply only to parameters without entries.
 */
#include "devicedata/ParameterDisplay.h"

#include "devicedata/ValueFormat.h"

std::string DisplayParameterValue(const DeviceData& data, const ParameterRecord& record, int32_t raw) {
    auto texts = data.SelectTexts(record.registerAddress);
    if (!texts.empty() && raw >= 0 && static_cast<std::size_t>(raw) < texts.size()) {
        return texts[static_cast<std::size_t>(raw)]->text;
    }
    // Only a foreign format code yields no text here; a value outside its limits can still yield
    // the data base error message.
    if (auto text = FormatRawValue(record.formatCode, raw, record.minimum, record.maximum)) return *text;
    return std::to_string(raw);
}

WriteValue CheckParameterValue(const DeviceData& data, const ParameterRecord& record, int32_t raw) {
    const auto texts = data.SelectTexts(record.registerAddress);
    if (!texts.empty()) {
        if (raw < 0 || static_cast<std::size_t>(raw) >= texts.size()) return {false, 0, kNotInListRefusal};
        return {true, raw, {}};
    }
    const auto shown = FormatRawValue(record.formatCode, raw, record.minimum, record.maximum);
    if (!shown) return {false, 0, "unknown format code " + record.formatCode};
    // If raw is outside the limits, shown may be that message, which ValueForWrite refuses as
    // unwritable.
    WriteValue checked = ValueForWrite(record.formatCode, *shown, record.minimum, record.maximum);
    // The shown text stands for raw itself: what passes is the value read, not a rounding of it.
    if (checked.ok) checked.raw = raw;
    return checked;
}

ValueRule ValueRuleOf(const DeviceData& data, const ParameterRecord& record) {
    return {record.formatCode, record.minimum, record.maximum,
            data.SelectTexts(record.registerAddress).size()};
}
