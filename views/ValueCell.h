#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "devicedata/ValueFormat.h"
#include "devicedata/TextIds.h"

namespace ui {
class ComboBox;
class Control;
class Edit;
}  // namespace ui

// Language texts of the value cells: the reason a row was not written when it holds no value, the
// lead of the reason when its value fails the check, and the mark of a value outside a select list.
inline constexpr int kNoValueReasonText = TextId::ID_REASON_NO_VALUE;
inline constexpr int kCheckReasonText = TextId::ID_REASON_CHECK_FAILED;
inline constexpr int kNotInListText = TextId::ID_NOT_IN_LIST;
// Shown when the language texts are not at hand (a row built without them).
inline constexpr const char* kNotInListFallback = "(not in list)";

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

// A select-list cell (combo box) holds one of its entries (its raw value is the entry's index), nothing
// (never read: no entry selected), or a value that is none of its entries. Such a value is shown as
// the number it is, marked, in an extra last entry ("6 (not in list)") that stands for that value, so
// a write sends it back unchanged unless the user picks an entry.
void ShowListValue(ui::ComboBox& combo, int32_t raw, const QString& outsideMark);
// Selects no entry and drops the extra entry.
void ClearListValue(ui::ComboBox& combo);
// The entries without the extra one.
int ListEntryCount(const ui::ComboBox& combo);
// The value the extra entry stands for, when there is one.
std::optional<int32_t> OutsideListValue(const ui::ComboBox& combo);
// The text of the extra entry for raw.
QString OutsideListText(int32_t raw, const QString& outsideMark);

// Shows raw in a value cell: an edit box gets the display text of the row's format code, a combo box
// selects entry raw, or shows a raw that is none of its entries as ShowListValue does.
void ShowRawValue(ui::Control* cell, const ValueRowFields& row, int32_t raw,
                  const QString& outsideMark = QString::fromLatin1(kNotInListFallback));

// Puts the reason a row's value was not written on its value cell, where the pointer shows it and a
// screen reader reads it (an edit box's accessible name, a combo box's help text). Empty clears it.
void SetValueCellReason(ui::Control* cell, const QString& reason);

// Checks the text typed into box and writes the tidied value or the check's message into the box
// itself. Sends nothing and leaves the row's Register alone. An empty box, or one showing a message,
// is left as it is.
void ValidateValueText(ui::Edit* box, const std::string& formatCode, int32_t minimum, int32_t maximum);

// The raw value a write of the cell would carry: a combo box's selected index (or the value of its
// extra entry), or the value of an edit box's text when the whole text passes the row's check
// (ValueForWrite with the row's limits). Refused (ok false) for an empty box, a box showing a check
// message, a text that fails the check, a foreign format code, a combo box with nothing selected, an
// extra entry that is no 16-bit register value, and any other kind of cell.
WriteValue ValueOfCell(ui::Control* cell, const ValueRowFields& row);
// The same for a select-list cell's state held as data: an entry index, or a value outside the list.
WriteValue ValueOfListChoice(std::optional<int32_t> raw);
