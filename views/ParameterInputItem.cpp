/*
 * Builds a parameter row as function code, name and value cell, then lays it out. The record
 * supplies only the two texts and the cell's name. The cell itself depends on the row's own
 * register address and value, so both must be set before BuildRow runs.
 */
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

void ParameterInputItem::BuildRow(const DeviceData& device, const ParameterRecord& record,
                                  const QString& outsideMark) {
    Add(MakeLabel(record.functionCode, 30));
    Add(MakeLabel(record.name, 24));
    ui::Control* cell = CreateValueCell(device, GetRegisterAddr());
    Add(cell);
    // Rows with the same function code get the same cell name.
    NameValueCell(
        cell,
        QStringLiteral("ParameterImport/%1").arg(QString::fromStdString(Utf8ToAnsi(record.functionCode))));
    // An imported value that is none of the entries shows as the number it is, never as another entry.
    if (auto* combo = dynamic_cast<ui::ComboBox*>(cell)) ShowListValue(*combo, GetRegister(), outsideMark);
}

void ParameterInputItem::LayoutChildren() {
    // A false result from the shared row layout hands the children to the base class.
    if (!LayoutParameterRowCells(*this)) ui::ListContainerElement::LayoutChildren();
}
