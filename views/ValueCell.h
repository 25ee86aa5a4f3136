#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "devicedata/ValueFormat.h"

namespace ui {
class Control;
class Edit;
}  // namespace ui

// What a row with a value cell keeps about its function code: the format code that decides how the raw
// value is shown and parsed, and the raw limits. Parameter rows, import rows and the monitor's setting
// rows carry it.
class ValueRowFields {
public:
    virtual ~ValueRowFields() = default;

    const std::string& GetFormatCode() const { return formatCode; }
    void SetFormatCode(std::string value) { formatCode = std::move(value); }
    int32_t GetMaximumRaw() const { return maximumRaw; }
    void SetMaximumRaw(int32_t value) { maximumRaw = value; }
    int32_t GetMinimumRaw() const { return minimumRaw; }
    void SetMinimumRaw(int32_t value) { minimumRaw = value; }

private:
    std::string formatCode;
    int32_t maximumRaw = 0;
    int32_t minimumRaw = 0;
};

// Gives a value cell its control name and makes the part that holds the text (the edit line, the
// drop-down) carry the same accessible description, so assistive tools read the value under that name.
void NameValueCell(ui::Control* cell, const QString& name);

// Shows the row's raw value (its Register) in target's text through the row's format code. Does nothing
// when either is missing, the row carries no format fields or no format code, or the code is foreign.
void FormatRawValue(ui::Control* target, ui::Control* row);

// Shows raw in a value cell: an edit box gets the display text of the row's format code, a combo box
// selects entry raw when raw is below its entry count (otherwise the selection stays).
void ShowRawValue(ui::Control* cell, const ValueRowFields& row, int32_t raw);

// Checks the text typed into box and writes the tidied value or the check's message into the box
// itself. Sends nothing and leaves the row's Register alone.
void ValidateValueText(ui::Edit* box, const std::string& formatCode, int32_t minimum, int32_t maximum);

// The raw value a write of the cell would carry: a combo box's selected index, or the parsed text of an
// edit box. Refused (ok false) for an empty box, a box showing a check message, a foreign format code,
// a combo box with nothing selected and any other kind of cell.
WriteValue ValueOfCell(ui::Control* cell, const ValueRowFields& row);
