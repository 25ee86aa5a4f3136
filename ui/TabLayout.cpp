/*
 * Tracks the current page by its index, with -1 for none, and keeps that index on the same page
 * while others come and go. Adding, removing and selecting end in ShowCurrentOnly, which shows
 * that page, hides the rest and asks for a new layout.
 */
#include "ui/TabLayout.h"

#include "ui/AttributeValues.h"
#include "ui/ThreadCheck.h"

namespace ui {

bool TabLayout::Add(Control* control) {
    return AddAt(control, GetCount());
}

bool TabLayout::AddAt(Control* control, int index) {
    if (!Container::AddAt(control, index)) return false;
    // With initialPage 2 the first two pages stay hidden and the third becomes current.
    if (currentPage < 0 && GetCount() > initialPage) {
        currentPage = initialPage;
    } else if (currentPage >= 0 && index <= currentPage && GetCount() > 1) {
        // With page 1 current, a page inserted at 0 or 1 pushes it to 2.
        ++currentPage;
    }
    ShowCurrentOnly();
    return true;
}

bool TabLayout::Remove(Control* control) {
    const int index = GetItemIndex(control);
    if (!Container::Remove(control)) return false;
    // Removing an earlier page shifts the current one down; removing the current last page falls
    // back to the one before it.
    if (index < currentPage || currentPage >= GetCount()) --currentPage;
    if (currentPage < 0 && GetCount() > 0) currentPage = 0;
    ShowCurrentOnly();
    return true;
}

void TabLayout::RemoveAll() {
    Container::RemoveAll();
    currentPage = -1;
}

bool TabLayout::SelectItem(int index) {
    UI_CHECK_WINDOW_THREAD();
    if (index < 0 || index >= GetCount()) return false;
    currentPage = index;
    ShowCurrentOnly();
    return true;
}

void TabLayout::ShowCurrentOnly() {
    for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == currentPage);
    ScheduleLayout();
}

void TabLayout::SetAttribute(const QString& attribute, const QString& value) {
    if (attribute == "selectedid") {
        initialPage = AttributeValues::ParseInt(value);
        // While no page is current, AddAt selects this page once enough pages exist.
        if (initialPage < GetCount()) SelectItem(initialPage);
    } else {
        Container::SetAttribute(attribute, value);
    }
}

}  // namespace ui
