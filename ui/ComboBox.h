#pragma once

#include "ui/Container.h"

class QComboBox;

namespace ui {

// A drop-down choice. Its entries are child controls (list label elements) whose text and tooltip
// the drop-down shows; the raw value of a combo box cell is the 0-based index of its selection.
// Choosing an entry raises "itemselect".
class ComboBox : public Container {
public:
    ComboBox();

    QString GetClass() const override { return QStringLiteral("ComboBoxUI"); }

    int GetCurSel() const;
    bool SelectItem(int index, bool notify = false);
    QString GetText() const override;
    QComboBox* DropDown() const { return comboBox; }

    bool Add(Control* control) override;
    bool AddAt(Control* control, int index) override;
    bool Remove(Control* control) override;
    bool RemoveAt(int index) override;
    void RemoveAll() override;

    void SetAttribute(const QString& attribute, const QString& value) override;

protected:
    void LayoutChildren() override;
    void OnItemChanged(Control* item) override;
    void OnStateChanged() override;

private:
    void RebuildEntries();

    QComboBox* comboBox;
    int initialSelection = -1;
};

}  // namespace ui
