#include "views/ValueCell.h"

#include <QComboBox>
#include <QLineEdit>

#include "ui/ComboBox.h"
#include "ui/Control.h"
#include "ui/Edit.h"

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
    const auto* fields = dynamic_cast<const ValueRowFields*>(row);
    if (fields == nullptr || fields->GetFormatCode().empty()) return;
    const auto shown = FormatRawValue(fields->GetFormatCode(), row->GetRegister(), fields->GetMinimumRaw(),
                                      fields->GetMaximumRaw());
    if (shown) target->SetText(QString::fromStdString(*shown));
}

void ShowRawValue(ui::Control* cell, const ValueRowFields& row, int32_t raw) {
    if (auto* combo = dynamic_cast<ui::ComboBox*>(cell)) {
        if (raw >= 0 && raw < combo->GetCount()) combo->SelectItem(raw);
        return;
    }
    if (auto* edit = dynamic_cast<ui::Edit*>(cell)) {
        const auto shown = FormatRawValue(row.GetFormatCode(), raw, row.GetMinimumRaw(), row.GetMaximumRaw());
        if (shown) edit->SetText(QString::fromStdString(*shown));
    }
}

void ValidateValueText(ui::Edit* box, const std::string& formatCode, int32_t minimum, int32_t maximum) {
    if (box == nullptr) return;
    const ValueCheck check = ValidateValueText(formatCode, box->GetText().toStdString(), minimum, maximum);
    if (check.outcome == ValueCheck::Outcome::Unchecked) return;
    box->SetText(QString::fromStdString(check.text));
}

WriteValue ValueOfCell(ui::Control* cell, const ValueRowFields& row) {
    if (auto* combo = dynamic_cast<ui::ComboBox*>(cell)) {
        const int index = combo->GetCurSel();
        if (index < 0) return {false, 0, "no entry selected"};
        return {true, index, {}};
    }
    if (auto* edit = dynamic_cast<ui::Edit*>(cell)) {
        return ValueForWrite(row.GetFormatCode(), edit->GetText().toStdString());
    }
    return {false, 0, "no value cell"};
}
