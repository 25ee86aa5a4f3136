/*
 * Shows and reads back the changing parts of a monitor row: the tick of a state-word row and the
 * text of a value row. The row's kind decides which child a call may touch, because one child
 * index means different controls in different kinds. ShowValue asks IsPolled before it writes what
 * FormattedValue makes of the raw number.
 */
#include "views/MonitorList.h"

#include <limits>
#include <optional>

#include "devicedata/ValueFormat.h"
#include "ui/CheckBox.h"
#include "views/RowLayout.h"

void MonitorListElement::SetIndicator(bool ticked) {
    auto* indicator = dynamic_cast<ui::CheckBox*>(GetItemAt(kIndicatorChild));
    // Child 1 is a label in the other kinds, so both the kind and the cast must fit before it is
    // ticked.
    if (kind == Kind::kStateWord && indicator != nullptr) indicator->SetCheck(ticked, false);
}

void MonitorListElement::ShowValue(uint16_t value) {
    if (kind != Kind::kValue || !IsPolled()) return;
    if (ui::Control* label = GetItemAt(kValueLabelChild)) label->SetText(FormattedValue(value));
}

QString MonitorListElement::FormattedValue(uint16_t value) const {
    // A live value is shown whatever its size: the limits of a setting do not bound what a drive reports.
    const std::optional<std::string> text = FormatRawValue(formatCode, value, std::numeric_limits<int32_t>::min(),
                                                           std::numeric_limits<int32_t>::max());
    // The unit is left off here: an unscaled 25000 followed by "Hz" would read as a formatted
    // value.
    if (!text) return QString::number(value);
    QString shown = QString::fromStdString(*text);
    if (!unit.empty()) shown += QLatin1Char(' ') + QString::fromStdString(unit);
    return shown;
}

bool MonitorListElement::IsPolled() const {
    auto* box = dynamic_cast<ui::CheckBox*>(GetItemAt(kPollChild));
    return kind == Kind::kValue && box != nullptr && box->GetCheck();
}

bool MonitorListElement::IsIndicatorOn() const {
    auto* indicator = dynamic_cast<ui::CheckBox*>(GetItemAt(kIndicatorChild));
    return kind == Kind::kStateWord && indicator != nullptr && indicator->GetCheck();
}

QString MonitorListElement::ValueText() const {
    ui::Control* label = GetItemAt(kValueLabelChild);
    return kind == Kind::kValue && label != nullptr ? label->GetText() : QString();
}

void MonitorListElement::LayoutChildren() {
    // The base layout is the fallback for when the column layout reports that it did not place the
    // cells.
    if (!LayoutParameterRowCells(*this)) ui::ListContainerElement::LayoutChildren();
}
