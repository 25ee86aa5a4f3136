#include "views/MonitorList.h"

#include "ui/CheckBox.h"
#include "views/RowLayout.h"

namespace {

constexpr int32_t kBitTest = 1;
constexpr int32_t kEqualityTest = 0;

}  // namespace

void MonitorListElement::ShowStateWord(uint16_t word) {
    auto* indicator = dynamic_cast<ui::CheckBox*>(GetItemAt(kIndicatorChild));
    if (kind != Kind::kStateWord || indicator == nullptr) return;
    if (testKind == kBitTest) {
        indicator->SetCheck((word & static_cast<uint32_t>(bitMask)) != 0, false);
    } else if (testKind == kEqualityTest) {
        indicator->SetCheck(word == static_cast<uint32_t>(bitMask), false);
    }
}

void MonitorListElement::SetIndicator(bool ticked) {
    auto* indicator = dynamic_cast<ui::CheckBox*>(GetItemAt(kIndicatorChild));
    if (kind == Kind::kStateWord && indicator != nullptr) indicator->SetCheck(ticked, false);
}

void MonitorListElement::ShowValue(uint16_t value) {
    if (kind != Kind::kValue || !IsPolled()) return;
    if (ui::Control* label = GetItemAt(kValueLabelChild)) label->SetText(QString::number(value));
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
    if (!LayoutParameterRowCells(*this)) ui::ListContainerElement::LayoutChildren();
}
