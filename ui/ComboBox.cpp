/*
 * Presents child controls as the entries of an embedded QComboBox. The children are the data:
 * adding, removing or changing one rebuilds the whole drop-down from them, and they stay hidden
 * themselves. Selection is kept by the inner widget, and a user's choice is reported as a
 * notification carrying the index.
 */
#include "ui/ComboBox.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "ui/AttributeValues.h"
#include "ui/ThreadCheck.h"

namespace ui {

ComboBox::ComboBox() : comboBox(new QComboBox(this)) {
    setFocusProxy(comboBox);
    // The activated signal comes only from user interaction, so selecting by code does not raise a
    // notification through this path.
    QObject::connect(comboBox, &QComboBox::activated, this,
                     [this](int index) { Notify(QStringLiteral("itemselect"), index, 0); });
}

int ComboBox::GetCurSel() const {
    return comboBox->currentIndex();
}

bool ComboBox::SelectItem(int index, bool notify) {
    UI_CHECK_WINDOW_THREAD();
    // An index of -1 is valid and clears the selection; anything else outside the entries is
    // refused without changing it.
    if (index < -1 || index >= GetCount()) return false;
    {
        const QSignalBlocker block(comboBox);
        comboBox->setCurrentIndex(index);
    }
    if (notify) Notify(QStringLiteral("itemselect"), index, 0);
    return true;
}

QString ComboBox::GetText() const {
    return comboBox->currentText();
}

bool ComboBox::Add(Control* control) {
    return AddAt(control, GetCount());
}

bool ComboBox::AddAt(Control* control, int index) {
    if (!Container::AddAt(control, index)) return false;
    // Inserting a child makes it follow its own visible flag, so it has to be hidden after the
    // base call.
    control->hide();
    RebuildEntries();
    return true;
}

bool ComboBox::Remove(Control* control) {
    if (!Container::Remove(control)) return false;
    RebuildEntries();
    return true;
}

bool ComboBox::RemoveAt(int index) {
    // An index out of range gives a null control, which the base class does not find among its
    // items, so the result is false.
    return Remove(GetItemAt(index));
}

void ComboBox::RemoveAll() {
    Container::RemoveAll();
    RebuildEntries();
}

void ComboBox::RebuildEntries() {
    // The index must be read before clear() resets it. Signals stay blocked until the method ends,
    // so listeners on the inner widget do not see the intermediate states.
    const int selection = comboBox->currentIndex();
    const QSignalBlocker block(comboBox);
    comboBox->clear();
    for (int i = 0; i < GetCount(); ++i) {
        Control* item = GetItemAt(i);
        comboBox->addItem(item->GetText());
        comboBox->setItemData(i, item->GetToolTip(), Qt::ToolTipRole);
    }
    int wanted = selection >= 0 ? selection : initialSelection;
    if (wanted < 0 && GetCount() > 0) wanted = 0;
    // The selection is kept by position and limited to the last entry: with index 2 selected and
    // three entries cut to two, index 1 is chosen. With no entries left the limit is -1, meaning
    // no selection.
    comboBox->setCurrentIndex(qMin(wanted, GetCount() - 1));
}

void ComboBox::OnItemChanged(Control*) {
    RebuildEntries();
}

void ComboBox::OnStateChanged() {
    comboBox->setEnabled(IsEnabled());
}

void ComboBox::LayoutChildren() {
    comboBox->setGeometry(rect().marginsRemoved(GetBorderSize()));
    // Entries are data for the drop-down, never drawn in place.
    for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->hide();
}

void ComboBox::SetAttribute(const QString& attribute, const QString& value) {
    if (attribute == "itemselected" || attribute == "selectedid") {
        // Text that is not a number becomes -1 and so clears the selection.
        initialSelection = AttributeValues::ParseInt(value, -1);
        SelectItem(initialSelection);
    } else if (attribute == "dropboxsize" || attribute == "itemfont") {
        // The drop-down sizes itself.
    } else {
        Container::SetAttribute(attribute, value);
    }
}

}  // namespace ui
