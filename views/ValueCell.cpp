/*
 * Shows raw register values in edit boxes and select-list combo boxes, checks typed text and reads
 * back the value to write. The kind of cell is found by dynamic_cast, and other controls are
 * passed over or refused. A raw value outside a combo box's list lives in one extra entry: user
 * data marks it, its tag holds the value, and it has to be the last item, because OutsideEntry
 * looks nowhere else. ShowListValue creates or updates that entry, and ValueOfCell takes the value
 * for a write from its tag.
 */
#include "views/ValueCell.h"

#include <QComboBox>
#include <QLineEdit>

#include "ui/ComboBox.h"
#include "ui/Control.h"
#include "ui/Edit.h"
#include "ui/ListLabelElement.h"

namespace {

// User data that tells the extra entry of a select-list cell from the database's entries.
const QString kOutsideEntry = QStringLiteral("OutsideList");

bool IsOutsideEntry(const ui::Control* item) {
    return item != nullptr && item->GetUserData() == kOutsideEntry;
}

ui::Control* OutsideEntry(const ui::ComboBox& combo) {
    const int count = combo.GetCount();
    ui::Control* last = count > 0 ? combo.GetItemAt(count - 1) : nullptr;
    return IsOutsideEntry(last) ? last : nullptr;
}

}  // namespace

void NameValueCell(ui::Control* cell, const QString& name) {
    if (cell == nullptr) return;
    cell->SetName(name);
    if (auto* edit = dynamic_cast<ui::Edit*>(cell)) {
        edit->LineEdit()->setAccessibleDescription(name);
    } else if (auto* combo = dynamic_cast<ui::ComboBox*>(cell)) {
        combo->DropDown()->setAccessibleDescription(name);
    }
}

void FormatRawValue(ui::Control* target, ui::Control* row) {
    if (target == nullptr || row == nullptr) return;
    // A cast across to a second base class: it gives null for a row control that does not also
    // derive from ValueRowFields.
    const auto* fields = dynamic_cast<const ValueRowFields*>(row);
    if (fields == nullptr || fields->GetFormatCode().empty()) return;
    const auto shown = FormatRawValue(fields->GetFormatCode(), row->GetRegister(), fields->GetMinimumRaw(),
                                      fields->GetMaximumRaw());
    if (shown) target->SetText(QString::fromStdString(*shown));
}

int ListEntryCount(const ui::ComboBox& combo) {
    return combo.GetCount() - (OutsideEntry(combo) != nullptr ? 1 : 0);
}

std::optional<int32_t> OutsideListValue(const ui::ComboBox& combo) {
    const ui::Control* entry = OutsideEntry(combo);
    if (entry == nullptr) return std::nullopt;
    // Undoes the casts of ShowListValue: -1 is stored as 0xFFFFFFFF and comes back as -1.
    return static_cast<int32_t>(static_cast<uint32_t>(entry->GetTag()));
}

QString OutsideListText(int32_t raw, const QString& outsideMark) {
    return QString::number(raw) + QLatin1Char(' ') + outsideMark;
}

void ClearListValue(ui::ComboBox& combo) {
    if (ui::Control* entry = OutsideEntry(combo)) combo.Remove(entry);
    // Removing an entry makes the drop-down choose one again.
    combo.SelectItem(-1);
}

void ShowListValue(ui::ComboBox& combo, int32_t raw, const QString& outsideMark) {
    ui::Control* entry = OutsideEntry(combo);
    // Counted without the extra entry. With six entries plus an extra one for 9, GetCount is 7,
    // and a raw 6 compared with that would select the entry for 9 as if it were in the list.
    const int entries = ListEntryCount(combo);
    if (raw >= 0 && raw < entries) {
        // Removed before the selection, since a removal makes the drop-down choose again. The
        // extra entry is last, so the other indices do not shift.
        if (entry != nullptr) combo.Remove(entry);
        combo.SelectItem(raw);
        return;
    }
    const QString text = OutsideListText(raw, outsideMark);
    if (entry == nullptr) {
        entry = new ui::ListLabelElement;
        entry->SetUserData(kOutsideEntry);
        // The extra entry takes the size of the list's own entries; with an empty list it keeps
        // its default size.
        if (ui::Control* first = entries > 0 ? combo.GetItemAt(0) : nullptr) {
            entry->SetFixedHeight(first->GetFixedHeight());
            entry->SetFixedWidth(first->GetFixedWidth());
        }
        combo.Add(entry);
    }
    entry->SetTag(static_cast<quintptr>(static_cast<uint32_t>(raw)));
    entry->SetText(text);
    entry->SetToolTip(text);
    combo.SelectItem(combo.GetCount() - 1);
}

void ShowRawValue(ui::Control* cell, const ValueRowFields& row, int32_t raw, const QString& outsideMark) {
    if (auto* combo = dynamic_cast<ui::ComboBox*>(cell)) {
        ShowListValue(*combo, raw, outsideMark);
        return;
    }
    if (auto* edit = dynamic_cast<ui::Edit*>(cell)) {
        const auto shown = FormatRawValue(row.GetFormatCode(), raw, row.GetMinimumRaw(), row.GetMaximumRaw());
        // When the format code yields no text, the box keeps what it showed before.
        if (shown) edit->SetText(QString::fromStdString(*shown));
    }
}

void ValidateValueText(ui::Edit* box, const std::string& formatCode, int32_t minimum, int32_t maximum) {
    if (box == nullptr) return;
    const std::string text = box->GetText().toStdString();
    // Nothing typed (a box never filled, or one that already says why) is left as it is: passing
    // through a box must not turn it into a message.
    if (text.find_first_not_of(" \t") == std::string::npos || IsValueMessage(text)) return;
    const ValueCheck check = ValidateValueText(formatCode, text, minimum, maximum);
    if (check.outcome == ValueCheck::Outcome::Unchecked) return;
    box->SetText(QString::fromStdString(check.text));
}

void SetValueCellReason(ui::Control* cell, const QString& reason) {
    // The cell's tooltip doubles as the record of the reason last set, so a repeated call changes
    // nothing.
    if (cell == nullptr || cell->GetToolTip() == reason) return;
    cell->SetToolTip(reason);
    if (auto* edit = dynamic_cast<ui::Edit*>(cell)) {
        edit->LineEdit()->setToolTip(reason);
        // NameValueCell uses the accessible description for the cell's name, so the reason goes
        // into the accessible name.
        edit->LineEdit()->setAccessibleName(reason);
    } else if (auto* combo = dynamic_cast<ui::ComboBox*>(cell)) {
        combo->DropDown()->setToolTip(reason);
    }
}

WriteValue ValueOfListChoice(std::optional<int32_t> raw) {
    if (!raw) return {false, 0, "No entry is selected; nothing written"};
    // A register holds 16 bits: 0 to 65535 pass, while -1 or 65536 is refused.
    if (*raw < 0 || *raw > 0xFFFF) {
        return {false, 0, "The value " + std::to_string(*raw) + " is no register value; nothing written"};
    }
    return {true, *raw, {}};
}

WriteValue ValueOfCell(ui::Control* cell, const ValueRowFields& row) {
    if (auto* combo = dynamic_cast<ui::ComboBox*>(cell)) {
        const int index = combo->GetCurSel();
        if (index < 0) return ValueOfListChoice(std::nullopt);
        // The extra entry's index is not its value: at index 6 it may stand for 9, and 9 is what
        // has to be written.
        if (IsOutsideEntry(combo->GetItemAt(index))) return ValueOfListChoice(OutsideListValue(*combo));
        return ValueOfListChoice(index);
    }
    if (auto* edit = dynamic_cast<ui::Edit*>(cell)) {
        return ValueForWrite(row.GetFormatCode(), edit->GetText().toStdString(), row.GetMinimumRaw(),
                             row.GetMaximumRaw());
    }
    return {false, 0, "no value cell"};
}
