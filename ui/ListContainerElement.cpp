/*
 * A row stores neither its index nor its selected state: it climbs to its list each time and asks
 * it, so inserted or removed rows need no renumbering. Layout and painting also take their columns
 * and colours from that list, while a left press gives the list the keyboard focus, selects the
 * row and then raises "itemclick". Outside a list the row lays out its children and paints its
 * background as a plain horizontal layout.
 */
#include "ui/ListContainerElement.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "ui/List.h"

namespace ui {

List* ListContainerElement::GetOwnerList() const {
    for (Control* parent = GetParent(); parent != nullptr; parent = parent->GetParent()) {
        if (auto* list = dynamic_cast<List*>(parent)) return list;
    }
    return nullptr;
}

int ListContainerElement::GetIndex() const {
    List* list = GetOwnerList();
    return list ? list->GetItemIndex(const_cast<ListContainerElement*>(this)) : -1;
}

// A list without a selection reports -1 and so does a row that is not found; the check for >= 0
// keeps those two from matching.
bool ListContainerElement::IsSelected() const {
    List* list = GetOwnerList();
    return list != nullptr && list->GetCurSel() >= 0 && list->GetCurSel() == GetIndex();
}

std::vector<QRect> ListContainerElement::GetColumnSpans() const {
    std::vector<QRect> spans;
    List* list = GetOwnerList();
    if (list == nullptr) return spans;
    // A row scrolled 40 pixels to the left has offset -40, so a column at 100 in the list lies at
    // 140 in the row.
    const int offset = mapTo(list, QPoint(0, 0)).x();
    for (const QRect& column : list->GetColumnRects()) {
        spans.emplace_back(column.left() - offset, 0, column.width(), height());
    }
    return spans;
}

void ListContainerElement::LayoutChildren() {
    const std::vector<QRect> spans = GetColumnSpans();
    if (spans.empty()) {
        HorizontalLayout::LayoutChildren();
        return;
    }
    for (int i = 0; i < GetCount(); ++i) {
        Control* child = GetItemAt(i);
        if (i >= static_cast<int>(spans.size())) {
            // Children beyond the last column get an empty rectangle, so no stale position stays
            // on view.
            child->SetPos(QRect());
            continue;
        }
        QRect cell = spans[static_cast<size_t>(i)].marginsRemoved(child->GetPadding());
        const int w = child->GetFixedWidth();
        const int h = child->GetFixedHeight();
        // A child 20 wide in a cell 100 wide moves in by 40 on each side.
        if (w > 0) cell = QRect(cell.left() + (cell.width() - w) / 2, cell.top(), w, cell.height());
        if (h > 0) cell = QRect(cell.left(), cell.top() + (cell.height() - h) / 2, cell.width(), h);
        child->SetPos(cell);
    }
}

void ListContainerElement::PaintBkColor(QPainter& painter) {
    HorizontalLayout::PaintBkColor(painter);
    List* list = GetOwnerList();
    if (list == nullptr) return;
    if (IsSelected()) {
        painter.fillRect(rect(), list->GetItemSelectedBkColor());
    } else if (hot) {
        painter.fillRect(rect(), list->GetItemHotBkColor());
    }
}

void ListContainerElement::enterEvent(QEnterEvent*) {
    hot = true;
    update();
}

void ListContainerElement::leaveEvent(QEvent*) {
    hot = false;
    update();
}

void ListContainerElement::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (List* list = GetOwnerList()) list->setFocus(Qt::MouseFocusReason);
    Select();
}

void ListContainerElement::Select() {
    // Selecting can run handlers that remove this row, so the notification goes out only if it
    // still exists.
    QPointer<ListContainerElement> self(this);
    if (List* list = GetOwnerList()) list->SelectItem(GetIndex());
    if (self) Notify(QStringLiteral("itemclick"));
}

void ListContainerElement::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Notify(QStringLiteral("itemactivate"));
}

}  // namespace ui
