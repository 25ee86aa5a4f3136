#include "views/ListOption.h"

#include "devicedata/DeviceData.h"
#include "devicedata/LanguageTable.h"
#include "devicedata/TextConversion.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/ListLabelElement.h"
#include "views/RowLayout.h"

namespace {

constexpr int kCellWidth = 180;
constexpr int kCellHeight = 24;
constexpr quint32 kCellBorderColor = 0x000000FF;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 24;

QString DisplayText(const std::string& databaseText) {
    return QString::fromStdString(Utf8ToAnsi(databaseText));
}

ui::Label* MakeLabel(const std::string& text, int height) {
    auto* label = new ui::Label;
    label->SetText(DisplayText(text));
    label->SetFixedHeight(height);
    return label;
}

ui::Button* MakeRowButton(const LanguageTable& texts, int textId) {
    auto* button = new ui::Button;
    button->SetFixedHeight(kButtonHeight);
    button->SetFixedWidth(kButtonWidth);
    button->SetText(QString::fromStdString(texts.Text(textId)));
    button->SetNormalImage(QStringLiteral("file='button_nor.bmp' fade='200'"));
    button->SetHotImage(QStringLiteral("file='button_over.bmp' fade='200'"));
    button->SetPushedImage(QStringLiteral("file='button_down.bmp' fade='200'"));
    return button;
}

}  // namespace

QString ValueCellName(const QString& listName, int32_t station, const QString& functionCode) {
    return QStringLiteral("%1/%2/%3").arg(listName).arg(station).arg(functionCode);
}

ui::Control* CreateValueCell(const DeviceData& device, uint32_t registerAddress) {
    const auto entries = device.SelectTexts(static_cast<int32_t>(registerAddress));
    ui::Control* cell = nullptr;
    if (entries.empty()) {
        cell = new ui::Edit;
    } else {
        auto* combo = new ui::ComboBox;
        for (const SelectListRecord* entry : entries) {
            auto* item = new ui::ListLabelElement;
            const QString text = DisplayText(entry->text);
            item->SetText(text);
            item->SetToolTip(text);
            item->SetFixedHeight(kCellHeight);
            item->SetFixedWidth(kCellWidth);
            combo->Add(item);
        }
        cell = combo;
    }
    cell->SetBorderSize(1);
    cell->SetBorderColor(kCellBorderColor);
    cell->SetFixedHeight(kCellHeight);
    cell->SetFixedWidth(kCellWidth);
    return cell;
}

void ListOption::BuildRow(const DeviceData& device, const ParameterRecord& record,
                          const LanguageTable& texts) {
    auto* check = new ui::CheckBox;
    check->SetTag(1);
    check->SetFixedHeight(16);
    check->SetFixedWidth(16);
    check->SetSelectedImage(QStringLiteral("file='checked.png' dest='0,2,16,18'"));
    check->SetNormalImage(QStringLiteral("file='unchecked.png' dest='0,2,16,18'"));
    Add(check);
    Add(MakeLabel(record.functionCode, 30));
    Add(MakeLabel(record.name, 24));

    ui::Control* cell = CreateValueCell(device, GetRegisterAddr());
    Add(cell);
    const QString cellName =
        ValueCellName(QStringLiteral("ParameterList"), device.station, DisplayText(record.functionCode));
    NameValueCell(cell, cellName);

    for (int textId = 1; textId <= 3; ++textId) Add(MakeRowButton(texts, textId));
    for (const std::string* text :
         {&record.minimumText, &record.maximumText, &record.defaultText, &record.extraText}) {
        Add(MakeLabel(*text, 30));
    }
    SetFormatCode(record.formatCode);
    SetMaximumRaw(record.maximum);
    SetMinimumRaw(record.minimum);
}

bool ListOption::IsTicked() const {
    auto* check = dynamic_cast<ui::CheckBox*>(GetItemAt(kCheckBox));
    return check != nullptr && check->GetCheck();
}

void ListOption::SetTicked(bool value) {
    if (auto* check = dynamic_cast<ui::CheckBox*>(GetItemAt(kCheckBox))) check->SetCheck(value, false);
}

QString ListOption::FunctionCode() const {
    ui::Control* label = GetItemAt(kCodeLabel);
    return label ? label->GetText() : QString();
}

void ListOption::LayoutChildren() {
    if (!LayoutParameterRowCells(*this)) ui::ListContainerElement::LayoutChildren();
}
