#include "views/ParameterInputItem.h"

#include "devicedata/DeviceData.h"
#include "devicedata/TextConversion.h"
#include "ui/ComboBox.h"
#include "ui/Label.h"
#include "views/ListOption.h"
#include "views/RowLayout.h"

namespace {

ui::Label* MakeLabel(const std::string& text, int height) {
    auto* label = new ui::Label;
    label->SetText(QString::fromStdString(Utf8ToAnsi(text)));
    label->SetFixedHeight(height);
    return label;
}

}  // namespace

void ParameterInputItem::BuildRow(const DeviceData& device, const ParameterRecord& record) {
    Add(MakeLabel(record.functionCode, 30));
    Add(MakeLabel(record.name, 24));
    ui::Control* cell = CreateValueCell(device, GetRegisterAddr());
    Add(cell);
    NameValueCell(
        cell,
        QStringLiteral("ParameterImport/%1").arg(QString::fromStdString(Utf8ToAnsi(record.functionCode))));
    if (auto* combo = dynamic_cast<ui::ComboBox*>(cell)) {
        const int32_t raw = GetRegister();
        combo->SelectItem(raw >= 0 && raw < combo->GetCount() ? raw : 0);
    }
}

void ParameterInputItem::LayoutChildren() {
    if (!LayoutParameterRowCells(*this)) ui::ListContainerElement::LayoutChildren();
}
