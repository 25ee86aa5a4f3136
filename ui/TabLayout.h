#pragma once

#include "ui/Container.h"

namespace ui {

// Pages on top of each other; only the current page is visible.
class TabLayout : public Container {
public:
    QString GetClass() const override { return QStringLiteral("TabLayoutUI"); }

    int GetCurSel() const { return currentPage; }
    bool SelectItem(int index);
    bool SelectItem(Control* page) { return SelectItem(GetItemIndex(page)); }

    bool Add(Control* control) override;
    bool AddAt(Control* control, int index) override;
    bool Remove(Control* control) override;
    void RemoveAll() override;
    void SetAttribute(const QString& attribute, const QString& value) override;

private:
    void ShowCurrentOnly();

    int currentPage = -1;
    int initialPage = 0;
};

}  // namespace ui
