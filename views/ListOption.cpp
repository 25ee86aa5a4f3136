#include "views/ListOption.h"

#include <QComboBox>
#include <QLineEdit>

#include <QKeyEvent>

#include <vector>

#include "devicedata/DeviceData.h"
#include "devicedata/LanguageTable.h"
#include "devicedata/TextConversion.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/List.h"
#include "ui/ListLabelElement.h"
#include "views/RowLayout.h"
#include "devicedata/TextIds.h"

namespace {

constexpr int kCellWidth = 180;
constexpr int kCellHeight = 24;
constexpr quint32 kCellBorderColor = 0x000000FF;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 24;

QString DisplayText(const std::string& databaseText) {
    return QString::fromStdString(Utf8ToAnsi(databaseText));
}

ui::Label* MakeLabel(const QString& text, int height) {
    auto* label = new ui::Label;
    label->SetText(text);
    label->SetFixedHeight(height);
    return label;
}

ui::Button* MakeRowButton(const QString& caption) {
    auto* button = new ui::Button;
    button->SetFixedHeight(kButtonHeight);
    button->SetFixedWidth(kButtonWidth);
    button->SetText(caption);
    button->SetNormalImage(QStringLiteral("file='button_nor.bmp' fade='200'"));
    button->SetHotImage(QStringLiteral("file='button_over.bmp' fade='200'"));
    button->SetPushedImage(QStringLiteral("file='button_down.bmp' fade='200'"));
    return button;
}

// The order must be kept and no entry left out, because an entry's index in the combo box is later
// taken as the raw register value.
std::vector<QString> EntryTexts(const DeviceData& device, uint32_t registerAddress) {
    std::vector<QString> texts;
    for (const SelectListRecord* entry : device.SelectTexts(static_cast<int32_t>(registerAddress))) {
        texts.push_back(DisplayText(entry->text));
    }
    return texts;
}

ui::Control* CreateValueCellWith(const std::vector<QString>& entries) {
    ui::Control* cell = nullptr;
    // The selection texts decide the kind of cell: without them the value is typed. Other methods
    // tell the kinds apart by casting the cell, or by looking at the pending entries.
    if (entries.empty()) {
        cell = new ui::Edit;
    } else {
        auto* combo = new ui::ComboBox;
        for (const QString& text : entries) {
            auto* item = new ui::ListLabelElement;
            item->SetText(text);
            item->SetToolTip(text);
            item->SetFixedHeight(kCellHeight);
            item->SetFixedWidth(kCellWidth);
            combo->Add(item);
        }
        // Nothing is selected until a value comes from the drive, a file or the user.
        combo->SelectItem(-1);
        cell = combo;
    }
    cell->SetBorderSize(1);
    cell->SetBorderColor(kCellBorderColor);
    cell->SetFixedHeight(kCellHeight);
    cell->SetFixedWidth(kCellWidth);
    return cell;
}

}  // namespace

// What the children will show, and the state they take over when they are created.
struct ListOption::PendingRow {
    QString code;
    QString name;
    // Kept here so that FindControl can recognise the value cell before it exists.
    QString cellName;
    std::vector<QString> entries;  // none: the value cell is an edit box
    QString buttonCaptions[3];
    QString limitTexts[4];  // minimum, maximum, default, note
    bool ticked = false;
    bool controlsEnabled = true;
    QString editText;                  // empty until the first answer
    std::optional<int32_t> listValue;  // a combo box holds nothing until the first answer
    // Handed to the value cell by CreateChildren; empty means there is nothing to report.
    QString cellReason;                // why the row was not written, if it was not
};

// The list "ParameterList", station 3 and code "F0.01" give "ParameterList/3/F0.01".
QString ValueCellName(const QString& listName, int32_t station, const QString& functionCode) {
    return QStringLiteral("%1/%2/%3").arg(listName).arg(station).arg(functionCode);
}

ui::Control* CreateValueCell(const DeviceData& device, uint32_t registerAddress) {
    return CreateValueCellWith(EntryTexts(device, registerAddress));
}

ListOption::ListOption() = default;
ListOption::~ListOption() = default;

// Meant for one call per row: CreateChildren only adds, so a second record after the first was
// used would put another set of children behind the existing ones.
void ListOption::BuildRow(const DeviceData& device, const ParameterRecord& record,
                          const LanguageTable& texts) {
    auto row = std::make_unique<PendingRow>();
    initialRaw = record.initialValue;
    row->code = DisplayText(record.functionCode);
    row->name = DisplayText(record.name);
    row->cellName = ValueCellName(QStringLiteral("ParameterList"), device.station, row->code);
    // The register address is read from the row and not from the record, so it has to be set
    // before BuildRow is called.
    row->entries = EntryTexts(device, GetRegisterAddr());
    // Read, Write and Details, in the order of the row's buttons.
    constexpr int kButtonTexts[] = {TextId::ID_BUTTON_READ, TextId::ID_BUTTON_WRITE, TextId::ID_BUTTON_DETAIL};
    for (int i = 0; i < 3; ++i) row->buttonCaptions[i] = QString::fromStdString(texts.Text(kButtonTexts[i]));
    noValueReason = QString::fromStdString(texts.Text(kNoValueReasonText));
    checkReason = QString::fromStdString(texts.Text(kCheckReasonText));
    outsideListMark = QString::fromStdString(texts.Text(kNotInListText));
    const std::string* limits[] = {&record.minimumText, &record.maximumText, &record.defaultText,
                                   &record.extraText};
    for (int i = 0; i < 4; ++i) row->limitTexts[i] = DisplayText(*limits[i]);
    // From here on the row counts as pending, and the other methods read this record and not the
    // children.
    pending = std::move(row);
    SetFormatCode(record.formatCode);
    SetMaximumRaw(record.maximum);
    SetMinimumRaw(record.minimum);
    // A row that is already placed in view gets its children with the next layout.
    ScheduleLayout();
}

void ListOption::CreateChildren() {
    // Taken first, so that the calls below see a row without pending children.
    const std::unique_ptr<PendingRow> row = std::move(pending);
    if (row == nullptr) return;
    auto* check = new ui::CheckBox;
    check->SetTag(1);
    check->SetFixedHeight(16);
    check->SetFixedWidth(16);
    check->SetSelectedImage(QStringLiteral("file='checked.png' dest='0,2,16,18'"));
    check->SetNormalImage(QStringLiteral("file='unchecked.png' dest='0,2,16,18'"));
    check->SetCheck(row->ticked, false);
    Add(check);
    Add(MakeLabel(row->code, 30));
    Add(MakeLabel(row->name, 24));

    ui::Control* cell = CreateValueCellWith(row->entries);
    Add(cell);
    NameValueCell(cell, row->cellName);
    if (auto* combo = dynamic_cast<ui::ComboBox*>(cell)) {
        if (row->listValue) ShowListValue(*combo, *row->listValue, outsideListMark);
    } else if (!row->editText.isEmpty()) {
        cell->SetText(row->editText);
    }
    SetValueCellReason(cell, row->cellReason);
    WatchUserEdits(cell);

    for (const QString& caption : row->buttonCaptions) {
        ui::Control* button = MakeRowButton(caption);
        // Every row has its "Read": the code tells them apart for a screen reader.
        button->SetSpokenName(caption + QLatin1Char(' ') + row->code);
        Add(button);
    }
    check->SetSpokenName(row->code + QLatin1Char(' ') + row->name);
    for (const QString& text : row->limitTexts) Add(MakeLabel(text, 30));
    if (!row->controlsEnabled) SetRowControlsEnabled(false);
}

bool ListOption::OnRowKey(QKeyEvent* event) {
    // A disabled row leaves the key unhandled, while a missing or disabled child below still
    // counts as handled.
    if (!IsEnabled()) return false;
    switch (event->key()) {
        case Qt::Key_Space:
            if (auto* check = dynamic_cast<ui::CheckBox*>(Child(kCheckBox)); check && check->IsEnabled()) {
                check->Activate();  // as a click: the same notifications follow
            }
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2: {
            ui::Control* cell = ValueCell();
            if (cell == nullptr || !cell->IsEnabled()) return true;
            // Scrolled into view first, so the focus does not go to a cell the user cannot see.
            if (ui::List* list = GetOwnerList()) list->EnsureVisible(GetIndex());
            // A cell may pass its focus to a widget inside it. Taking that widget directly lets
            // the cast below find the line edit and select its text, so typing replaces the old
            // value.
            QWidget* target = cell->focusProxy() != nullptr ? cell->focusProxy() : cell;
            target->setFocus(Qt::OtherFocusReason);
            if (auto* line = qobject_cast<QLineEdit*>(target)) line->selectAll();
            return true;
        }
        default:
            return false;
    }
}

int ListOption::GetCount() const {
    // The children are created on first use; to the caller they have always been there.
    if (pending) const_cast<ListOption*>(this)->CreateChildren();
    return ui::ListContainerElement::GetCount();
}

ui::Control* ListOption::GetItemAt(int index) const {
    if (pending) const_cast<ListOption*>(this)->CreateChildren();
    return ui::ListContainerElement::GetItemAt(index);
}

// Only the value cell's own name creates the children. A search through a long list therefore
// builds the one row that matches and leaves the others pending.
ui::Control* ListOption::FindControl(const QString& controlName) {
    if (pending && controlName == pending->cellName) CreateChildren();
    return ui::ListContainerElement::FindControl(controlName);
}

bool ListOption::IsTicked() const {
    if (pending) return pending->ticked;
    auto* check = dynamic_cast<ui::CheckBox*>(GetItemAt(kCheckBox));
    return check != nullptr && check->GetCheck();
}

void ListOption::SetTicked(bool value) {
    if (pending) {
        pending->ticked = value;
        return;
    }
    if (auto* check = dynamic_cast<ui::CheckBox*>(GetItemAt(kCheckBox))) check->SetCheck(value, false);
}

QString ListOption::FunctionCode() const {
    if (pending) return pending->code;
    ui::Control* label = GetItemAt(kCodeLabel);
    return label ? label->GetText() : QString();
}

QString ListOption::Name() const {
    if (pending) return pending->name;
    ui::Control* label = GetItemAt(kNameLabel);
    return label ? label->GetText() : QString();
}

void ListOption::SetRowControlsEnabled(bool enabled) {
    if (pending) {
        pending->controlsEnabled = enabled;
        return;
    }
    // The value cell and the "Details" button are not in this list and keep their state.
    for (int child : {kCheckBox, kReadButton, kWriteButton}) {
        if (ui::Control* control = GetItemAt(child)) control->SetEnabled(enabled);
    }
}

bool ListOption::AnsweredAwayFromDefault() const {
    // A register holds 16 bits: a signed initial value and its register form are the same value.
    return answered && (GetRegister() & 0xFFFF) != (initialRaw & 0xFFFF);
}

void ListOption::ShowUnread(const QString& reason) {
    answered = false;
    sessionValue = false;
    settingCell = true;
    if (pending) {
        pending->editText.clear();
        pending->listValue.reset();
    } else if (auto* combo = dynamic_cast<ui::ComboBox*>(ValueCell())) {
        ClearListValue(*combo);
    } else if (auto* edit = dynamic_cast<ui::Edit*>(ValueCell())) {
        edit->SetText(QString());
    }
    settingCell = false;
    SetBkColor(kUnansweredColor);
    unreadReason = reason;
    SetReason(reason);
}

void ListOption::WatchUserEdits(ui::Control* cell) {
    if (cell == nullptr) return;
    const auto edited = [this] {
        if (!settingCell) sessionValue = true;
    };
    // The part that holds the value: an edit box's line, a combo box's drop-down.
    QWidget* input = cell->focusProxy();
    if (auto* line = qobject_cast<QLineEdit*>(input)) {
        // Typed, or put in by an assistive tool; a text the program sets while settingCell is not.
        QObject::connect(line, &QLineEdit::textChanged, this, edited);
    } else if (auto* combo = qobject_cast<QComboBox*>(input)) {
        QObject::connect(combo, &QComboBox::currentIndexChanged, this, edited);
    }
}

void ListOption::ShowAnswer(int32_t raw) {
    unreadReason.clear();
    answered = true;
    sessionValue = true;
    if (pending == nullptr) {
        settingCell = true;
        ui::Control* cell = ValueCell();
        if (auto* combo = dynamic_cast<ui::ComboBox*>(cell)) {
            ShowListValue(*combo, raw, outsideListMark);
        } else {
            FormatRawValue(cell, this);
        }
        settingCell = false;
        return;
    }
    if (!pending->entries.empty()) {
        pending->listValue = raw;
        return;
    }
    if (GetFormatCode().empty()) return;
    const auto shown = ::FormatRawValue(GetFormatCode(), GetRegister(), GetMinimumRaw(), GetMaximumRaw());
    if (shown) pending->editText = QString::fromStdString(*shown);
}

WriteValue ListOption::ValueToWrite() const {
    if (pending == nullptr) return ValueOfCell(ValueCell(), *this);
    // An entry's index and a value outside the list are both the raw value the cell stands for.
    if (!pending->entries.empty()) return ValueOfListChoice(pending->listValue);
    return ValueForWrite(GetFormatCode(), pending->editText.toStdString(), GetMinimumRaw(), GetMaximumRaw());
}

// Gives an empty text for a combo box in both states; PrepareWrite relies on this to leave out the
// text check for list values.
QString ListOption::EditText() const {
    if (pending) return pending->entries.empty() ? pending->editText : QString();
    auto* edit = dynamic_cast<ui::Edit*>(ValueCell());
    return edit ? edit->GetText() : QString();
}

void ListOption::SetEditText(const QString& text) {
    if (pending && pending->entries.empty()) sessionValue = true;
    SetCellText(text);
}

void ListOption::SetCellText(const QString& text) {
    if (pending) {
        if (pending->entries.empty()) pending->editText = text;
        return;
    }
    if (auto* edit = dynamic_cast<ui::Edit*>(ValueCell())) edit->SetText(text);
}

bool ListOption::HoldsNoValue() const {
    if (pending) {
        // A text of blanks only counts as no value, just as it does for the finished edit box
        // below.
        return pending->entries.empty() ? pending->editText.trimmed().isEmpty() : !pending->listValue;
    }
    if (auto* combo = dynamic_cast<ui::ComboBox*>(ValueCell())) return combo->GetCurSel() < 0;
    return EditText().trimmed().isEmpty();
}

WriteValue ListOption::PrepareWrite() {
    if (HoldsNoValue()) {
        WriteValue none = ValueToWrite();
        MarkNotWritten(noValueReason);
        return none;
    }
    // A typed text is checked as a whole against the code's format and limits, and the box shows the
    // outcome: the tidied value that is sent, or the message that says why nothing is.
    const WriteValue value = ValueToWrite();
    const QString typed = EditText();
    if (!typed.isEmpty() && !IsValueMessage(typed.toStdString())) {
        const ValueCheck check =
            ValidateValueText(GetFormatCode(), typed.toStdString(), GetMinimumRaw(), GetMaximumRaw());
        if (check.outcome != ValueCheck::Outcome::Unchecked) {
            // The check's tidying of the text in the box: no new value.
            settingCell = true;
            SetCellText(QString::fromStdString(check.text));
            settingCell = false;
        }
    }
    if (value.ok) {
        ClearNotWrittenMark();
    } else {
        MarkNotWritten(checkReason + QLatin1Char(' ') + QString::fromStdString(value.refusal));
    }
    return value;
}

void ListOption::MarkNotWritten(const QString& reason) {
    SetBkColor(kRefusedColor);
    SetReason(reason);
}

void ListOption::ClearNotWrittenMark() {
    SetReason(QString());
}

// The reason has no field of its own. SetReason keeps it in the tooltip, so any other tooltip set
// on the row would be returned as a reason.
QString ListOption::NotWrittenReason() const {
    return GetToolTip();
}

void ListOption::SetReason(const QString& reason) {
    // The row's accessible name is its tooltip: a screen reader reads the reason with the row.
    if (GetToolTip() != reason) SetToolTip(reason);
    if (pending) {
        pending->cellReason = reason;
        return;
    }
    SetValueCellReason(ValueCell(), reason);
}

int32_t ListOption::CurrentValue() const {
    if (pending) {
        if (pending->entries.empty()) return GetRegister();
        return pending->listValue.value_or(GetRegister());
    }
    auto* combo = dynamic_cast<ui::ComboBox*>(ValueCell());
    if (combo == nullptr) return GetRegister();
    const int index = combo->GetCurSel();
    // With 4 entries, index 2 means the value 2, while index 4 is an item behind the entries that
    // stands for a value outside the list. Without a selection the register value of the row is
    // used.
    if (index < 0) return GetRegister();
    if (index >= ListEntryCount(*combo)) return OutsideListValue(*combo).value_or(GetRegister());
    return index;
}

bool ListOption::IsInVisibleArea() const {
    const QWidget* holder = parentWidget();
    // The row's geometry is in its parent's coordinates, as is the parent's rect, so both compare
    // directly. A row that is only partly in view counts as visible.
    return holder != nullptr && geometry().intersects(holder->rect());
}

void ListOption::LayoutChildren() {
    if (pending) {
        // Returning here keeps rows out of view free of controls; they stay pending until a layout
        // finds them in view or a caller needs a child.
        if (!IsInVisibleArea()) return;
        CreateChildren();
    }
    // The usual layout is the fallback for when the column layout reports that it did not place
    // the cells.
    if (!LayoutParameterRowCells(*this)) ui::ListContainerElement::LayoutChildren();
}
