#include "ui/List.h"

#include "ui/AttributeValues.h"
#include "ui/ListBody.h"
#include "ui/ListHeader.h"
#include "ui/ThreadCheck.h"

namespace ui {

List::List() : header(new ListHeader), body(new ListBody) {
    header->SetFixedHeight(28);
    header->SetVisible(false);
    InsertItem(header, 0);
    InsertItem(body, 1);
}

std::vector<QRect> List::GetColumnRects() const {
    std::vector<QRect> columns;
    if (!header->IsVisible()) return columns;
    const QPoint origin = header->GetPos().topLeft();
    for (int i = 0; i < header->GetCount(); ++i) {
        Control* item = header->GetItemAt(i);
        if (!item->IsVisible()) continue;
        columns.push_back(item->GetPos().translated(origin));
    }
    return columns;
}

int List::GetCount() const {
    return body->GetCount();
}

Control* List::GetItemAt(int index) const {
    return body->GetItemAt(index);
}

int List::GetItemIndex(Control* control) const {
    return body->GetItemIndex(control);
}

bool List::SetItemIndex(Control* control, int index) {
    return body->SetItemIndex(control, index);
}

bool List::Add(Control* control) {
    if (auto* newHeader = dynamic_cast<ListHeader*>(control)) {
        // A header from the skin replaces the empty one.
        RemoveItem(header);
        header = newHeader;
        if (header->GetFixedHeight() == 0) header->SetFixedHeight(28);
        header->SetVisible(true);
        return InsertItem(header, 0);
    }
    return body->Add(control);
}

bool List::AddAt(Control* control, int index) {
    if (dynamic_cast<ListHeader*>(control)) return Add(control);
    return body->AddAt(control, index);
}

bool List::Remove(Control* control) {
    const int index = body->GetItemIndex(control);
    if (index < 0) return false;
    if (index == currentSelection) currentSelection = -1;
    if (index < currentSelection) --currentSelection;
    return body->Remove(control);
}

bool List::RemoveAt(int index) {
    return Remove(body->GetItemAt(index));
}

void List::RemoveAll() {
    currentSelection = -1;
    body->RemoveAll();
}

bool List::SelectItem(int index) {
    UI_CHECK_WINDOW_THREAD();
    if (index == currentSelection) return true;
    if (index < -1 || index >= GetCount()) return false;
    const int previous = currentSelection;
    currentSelection = index;
    if (Control* old = GetItemAt(previous)) old->update();
    if (Control* now = GetItemAt(index)) now->update();
    Notify(QStringLiteral("itemselect"), index, previous);
    return true;
}

void List::SetScrollPos(const QSize& pos) {
    body->SetScrollPos(pos);
}

QSize List::GetScrollPos() const {
    return body->GetScrollPos();
}

void List::SetAttribute(const QString& attribute, const QString& value) {
    using namespace AttributeValues;
    if (attribute == "header") {
        header->SetVisible(value != "hidden");
    } else if (attribute == "itemselectedbkcolor") {
        itemSelectedBkColor = ParseColor(value);
    } else if (attribute == "itemhotbkcolor") {
        itemHotBkColor = ParseColor(value);
    } else if (attribute == "vscrollbar") {
        body->EnableScrollBar(ParseBool(value));
    } else if (attribute == "childpadding") {
        body->SetChildPadding(ParseInt(value));
    } else {
        VerticalLayout::SetAttribute(attribute, value);
    }
}

}  // namespace ui
