/*
 * Fills one station's panel with rows and buttons made from its device data, inside containers
 * that already exist. BuildRows goes through state words, values, settings and run commands in
 * turn; an area whose container is not found is skipped, while missing state words or settings end
 * the build. The names of the new controls contain the station address as it is at that moment, so
 * it has to be set before BuildRows. Later presses and poll changes leave the panel through the
 * hooks.
 */
#include "views/InventerMonitorGroup.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <algorithm>

#include "devicedata/DeviceData.h"
#include "devicedata/LanguageTable.h"
#include "devicedata/TextConversion.h"
#include "devicedata/ValueFormat.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "views/MonitorList.h"
#include "views/StationIcon.h"
#include "devicedata/TextIds.h"

namespace {

constexpr int kRowHeight = 24;
constexpr int kSettingRowHeight = 34;
constexpr int kCellWidth = 50;
constexpr int kButtonWidth = 75;
constexpr int kAlarmText = TextId::ID_ALARM_ROW;
constexpr int kWriteText = TextId::ID_BUTTON_WRITE;
constexpr quint32 kEditBorderColor = 0x000000FF;
const char* const kCheckBoxAttributes =
    "width=\"16\" height=\"16\" textcolor=\"#FFbac0c5\" hottextcolor=\"#FF386382\" "
    "selectedtextcolor=\"#FF386382\" disabledtextcolor=\"#FFbac0c5\" textpadding=\"20,2,0,0\" align=\"left\" "
    "selectedimage=\"file='checked.png' dest='0,2,16,18'\" normalimage=\"file='unchecked.png' "
    "dest='0,2,16,18'\"";
const char* const kRunButtonAttributes =
    "width=\"75\" height=\"24\" bkimage=\"file='unsel.bmp'\" textcolor=\"#FF000000\" "
    "disabledtextcolor=\"#FFA7A6AA\" align=\"center\" hotimage=\"file='btn_hot.png' corner='2,3,2,2'\" "
    "pushedimage=\"file='btn_push.png' corner='2,5,2,2'\"";

QString DisplayText(const std::string& databaseText) {
    return QString::fromStdString(Utf8ToAnsi(databaseText));
}

ui::Label* MakeLabel(const QString& text, int width, int height) {
    auto* label = new ui::Label;
    label->SetText(text);
    // A width of 0 leaves the label's width unfixed.
    if (width > 0) label->SetFixedWidth(width);
    label->SetFixedHeight(height);
    return label;
}

ui::CheckBox* MakeCheckBox(bool enabled) {
    auto* box = new ui::CheckBox;
    box->ApplyAttributeList(QString::fromLatin1(kCheckBoxAttributes));
    box->SetEnabled(enabled);
    return box;
}

}  // namespace

// Station 5, register 0x10A and the row "Speed" give "MonitorNet/5/010A/Speed". Register and row
// name go into one arg call, so a "%1" within the name is not taken for a placeholder.
QString InventerMonitorGroup::RowName(int32_t station, uint32_t registerAddress, const QString& rowName) {
    const QString hex = QString::number(registerAddress, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("MonitorNet/%1/%2/%3").arg(station).arg(hex, rowName);
}

QString InventerMonitorGroup::RunButtonName(int32_t station, const QString& commandName) {
    return QStringLiteral("MonitorNet/%1/run/%2").arg(station).arg(commandName);
}

// The address is stored even when it cannot be shown: outside 0 to 999, or without the digit
// container, the images stay as they are. Leading zeros are shown, so 47 gives the digits 0, 4 and
// 7.
void InventerMonitorGroup::SetStationAddress(int32_t address) {
    stationAddress = address;
    ui::Container* container = AddressDigits();
    if (container == nullptr || address < 0 || address > 999) return;
    const int values[] = {address / 100, address / 10 % 10, address % 10};
    for (int i = 0; i < 3; ++i) {
        if (ui::Control* digit = container->GetItemAt(i))
            digit->SetBkImage(StationIcon::DigitImage(values[i]));
    }
}

// A child at the right place with other user data counts as absent. Callers then get null and
// leave that area out, and do not fill a container meant for something else.
ui::Control* InventerMonitorGroup::ChildWithUserData(int index, const QString& userData) const {
    ui::Control* child = GetItemAt(index);
    return child != nullptr && child->GetUserData() == userData ? child : nullptr;
}

MonitorList* InventerMonitorGroup::ListAt(int index) const {
    auto* group =
        dynamic_cast<ui::Container*>(ChildWithUserData(kListGroupChild, QStringLiteral("MonitorListGroup")));
    return group != nullptr ? dynamic_cast<MonitorList*>(group->GetItemAt(index)) : nullptr;
}

ValueDisplay InventerMonitorGroup::DisplayOf(const DeviceData& device, int32_t registerAddress,
                                           std::string_view own) {
    // Without a blank, find returns npos and substr takes the whole text as the code, with an
    // empty unit.
    const std::size_t blank = own.find(' ');
    const std::string_view code = own.substr(0, blank);
    // When the first word is no known format code, the whole entry is passed over, including what
    // follows the blank, and the function code at the register is asked next.
    if (ClassifyFormatCode(code) != FormatKind::Foreign) {
        // Further blanks on either side are cut off, so several spaces between code and unit do no
        // harm.
        std::string_view unit = blank == std::string_view::npos ? std::string_view() : own.substr(blank + 1);
        while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
        while (!unit.empty() && unit.back() == ' ') unit.remove_suffix(1);
        return {std::string(code), std::string(unit)};
    }
    const ParameterRecord* parameter = device.FindParameter(registerAddress);
    // Format and unit are taken as a pair; a unit is not used when the format beside it is
    // unknown.
    if (parameter != nullptr && ClassifyFormatCode(parameter->formatCode) != FormatKind::Foreign)
        return {parameter->formatCode, parameter->extraText};
    return {};
}

MonitorList* InventerMonitorGroup::StateWordList() const {
    return ListAt(0);
}

MonitorList* InventerMonitorGroup::ValueList() const {
    return ListAt(1);
}

MonitorList* InventerMonitorGroup::SettingList() const {
    return dynamic_cast<MonitorList*>(
        ChildWithUserData(kSettingChild, QStringLiteral("CommunicationSetting")));
}

ui::Container* InventerMonitorGroup::RunControl() const {
    return dynamic_cast<ui::Container*>(
        ChildWithUserData(kRunControlChild, QStringLiteral("RunControlGroup")));
}

ui::Container* InventerMonitorGroup::AddressDigits() const {
    ui::Container* run = RunControl();
    ui::Control* digits = run != nullptr ? run->GetItemAt(0) : nullptr;
    return digits != nullptr && digits->GetUserData() == QStringLiteral("StationAddress")
               ? dynamic_cast<ui::Container*>(digits)
               : nullptr;
}

// The cast drops children that are no buttons, such as the address digits in front. The first
// button therefore has index 0 although it is child 1 of the container, and the indexes follow the
// order in which BuildRows added the run commands.
std::vector<ui::Button*> InventerMonitorGroup::RunButtons() const {
    std::vector<ui::Button*> buttons;
    ui::Container* run = RunControl();
    if (run == nullptr) return buttons;
    for (int i = 0; i < run->GetCount(); ++i) {
        if (auto* button = dynamic_cast<ui::Button*>(run->GetItemAt(i))) buttons.push_back(button);
    }
    return buttons;
}

// The pointer is only compared, so null and controls from elsewhere simply give -1.
int InventerMonitorGroup::RunCommandIndex(const ui::Control* button) const {
    const std::vector<ui::Button*> buttons = RunButtons();
    const auto found = std::find(buttons.begin(), buttons.end(), button);
    return found == buttons.end() ? -1 : static_cast<int>(found - buttons.begin());
}

// A null list gives no rows, so the result of ValueList or SettingList can be passed on without a
// check.
std::vector<MonitorListElement*> InventerMonitorGroup::Rows(const MonitorList* list) const {
    std::vector<MonitorListElement*> rows;
    if (list == nullptr) return rows;
    for (int i = 0; i < list->GetCount(); ++i) {
        if (auto* row = dynamic_cast<MonitorListElement*>(list->GetItemAt(i))) rows.push_back(row);
    }
    return rows;
}

InventerMonitorGroup::Result InventerMonitorGroup::BuildRows(const DeviceData& device,
                                                             const LanguageTable& texts) {
    MonitorList* states = StateWordList();
    if (states != nullptr) {
        // Missing state words matter only when there is a list to show them in.
        if (device.stateWords.Empty()) return kIncomplete;
        const int32_t stateRegister = device.stateWords.At(0)->registerAddress;
        // All entries are compared before the first row is added, so differing registers leave no
        // half-filled state list behind.
        for (const auto& record : device.stateWords) {
            if (record->registerAddress != stateRegister) return kStateRegistersDiffer;
        }
        for (const auto& record : device.stateWords) {
            AddStateRow(*states, static_cast<uint32_t>(record->registerAddress), record->mask,
                        record->testKind, DisplayText(record->text));
        }
    }
    if (MonitorList* values = ValueList()) {
        // Counts the rows as the poll hook reports them. With 6 monitor parameters these are 0 to
        // 5, and the alarm row below gets 6.
        int valueRow = 0;
        for (const auto& record : device.monitorParams) {
            AddValueRow(*values, static_cast<uint32_t>(record->registerAddress), DisplayText(record->name),
                        valueRow++, DisplayOf(device, record->registerAddress, record->display));
        }
        // Only the first alarm record gets a row, and without one the list ends with the monitor
        // parameters. The caption comes from the language table, not from the record.
        if (const AlarmWordRecord* alarm = device.alarmWords.At(0)) {
            AddValueRow(*values, static_cast<uint32_t>(alarm->registerAddress),
                        QString::fromStdString(texts.Text(kAlarmText)), valueRow,
                        DisplayOf(device, alarm->registerAddress, {}));
        }
    }
    if (MonitorList* settings = SettingList()) {
        if (device.selfDefs.Empty()) return kIncomplete;
        // Setting rows come in the order of the records; unlike the value rows they carry no
        // number, only their register.
        for (const auto& record : device.selfDefs) AddSettingRow(*settings, *record, texts);
    }
    if (ui::Container* run = RunControl()) {
        for (const auto& record : device.operateWords) {
            auto* button = new ui::Button;
            button->ApplyAttributeList(QString::fromLatin1(kRunButtonAttributes));
            const QString name = DisplayText(record->name);
            button->SetText(name);
            // Wider than 75 pixels when the command's name needs it, so it is never cut.
            button->SetFixedWidth(std::max(button->GetFixedWidth(), button->CaptionWidth()));
            button->SetName(RunButtonName(stationAddress, name));
            run->Add(button);
        }
    }
    // An address stored before the digit container existed has not been shown yet, so it is set
    // once more now.
    SetStationAddress(stationAddress);
    return kBuilt;
}

void InventerMonitorGroup::AddStateRow(MonitorList& list, uint32_t registerAddress, int32_t mask,
                                       int32_t testKind, const QString& text) {
    auto* row = new MonitorListElement;
    row->SetKind(MonitorListElement::Kind::kStateWord);
    row->SetRegisterAddress(registerAddress);
    row->SetBitMask(mask);
    row->SetTestKind(testKind);
    row->SetFixedHeight(kRowHeight);
    list.Add(row);
    // The row's name has to be set before the children are made, because they append their own
    // part to it, here "/on".
    row->SetName(RowName(stationAddress, registerAddress, text));
    row->Add(MakeLabel(text, kCellWidth, kRowHeight));
    // Disabled, because the box only displays the state and the user must not switch it.
    ui::CheckBox* indicator = MakeCheckBox(false);
    indicator->SetName(row->GetName() + QStringLiteral("/on"));
    row->Add(indicator);
}

void InventerMonitorGroup::AddValueRow(MonitorList& list, uint32_t registerAddress, const QString& name,
                                       int valueRow, const ValueDisplay& display) {
    auto* row = new MonitorListElement;
    row->SetKind(MonitorListElement::Kind::kValue);
    row->SetRegisterAddress(registerAddress);
    row->SetFormatCode(display.formatCode);
    row->SetUnit(display.unit);
    row->SetFixedHeight(kRowHeight);
    list.Add(row);
    // The value label and the poll box derive their names from this one, as in
    // "MonitorNet/5/010A/Speed/value".
    row->SetName(RowName(stationAddress, registerAddress, name));
    row->Add(MakeLabel(name, kCellWidth, kRowHeight));
    ui::Label* value = MakeLabel(QStringLiteral(" "), kCellWidth, kRowHeight);
    value->SetName(row->GetName() + QStringLiteral("/value"));
    row->Add(value);
    ui::CheckBox* poll = MakeCheckBox(true);
    poll->SetName(row->GetName() + QStringLiteral("/poll"));
    // The hook is looked up at the moment of the click, so SetHooks may also be called after
    // BuildRows. The row number is copied into the lambda and stays that of this row; inserting
    // rows later would not renumber it.
    poll->SetSelectionHook([this, valueRow](bool polled) {
        if (hooks.onPollChanged) hooks.onPollChanged(this, valueRow, polled);
    });
    row->Add(poll);
}

void InventerMonitorGroup::AddSettingRow(MonitorList& list, const SelfDefRecord& record,
                                         const LanguageTable& texts) {
    auto* row = new MonitorListElement;
    row->SetKind(MonitorListElement::Kind::kSetting);
    row->SetRegisterAddress(static_cast<uint32_t>(record.registerAddress));
    row->SetFormatCode(record.formatCode);
    // The limits are kept in the row as raw numbers from the record, next to the format code
    // needed to read a typed value.
    row->SetUpperLimit(record.maximum);
    row->SetLowerLimit(record.minimum);
    row->SetFixedHeight(kSettingRowHeight);
    list.Add(row);
    const QString name = DisplayText(record.name);
    row->SetName(RowName(stationAddress, static_cast<uint32_t>(record.registerAddress), name));
    row->Add(MakeLabel(name, 0, kRowHeight));
    // The empty label takes child place 1, which puts the edit box at 2 and the write button at 3.
    row->Add(MakeLabel(QString(), 0, kRowHeight));
    auto* edit = new ui::Edit;
    edit->SetFixedWidth(kButtonWidth);
    edit->SetFixedHeight(kRowHeight);
    edit->SetBorderSize(1);
    edit->SetBorderColor(kEditBorderColor);
    edit->SetName(row->GetName() + QStringLiteral("/edit"));
    // The line edit inside the box is a widget of its own, so it is given the same name as its
    // description.
    edit->LineEdit()->setAccessibleDescription(edit->GetName());
    row->Add(edit);
    auto* write = new ui::Button;
    write->SetFixedWidth(kButtonWidth);
    write->SetFixedHeight(kRowHeight);
    write->SetText(QString::fromStdString(texts.Text(kWriteText)));
    write->SetNormalImage(QStringLiteral("file='button_nor.bmp' fade='200'"));
    write->SetHotImage(QStringLiteral("file='button_over.bmp' fade='200'"));
    write->SetPushedImage(QStringLiteral("file='button_down.bmp' fade='200'"));
    write->SetName(row->GetName() + QStringLiteral("/write"));
    row->Add(write);
}

void InventerMonitorGroup::mousePressEvent(QMouseEvent* event) {
    // A middle press, a disabled mouse or an unset hook selects nothing, but the press is still
    // accepted below. The flag passed on is true for the left button, which also highlights the
    // group.
    if (mouseEnabled && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) &&
        hooks.onSelect) {
        hooks.onSelect(this, event->button() == Qt::LeftButton);
    }
    // Neither the toolkit nor the view sees the press: the view's menu belongs to its free area.
    event->accept();
}
