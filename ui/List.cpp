/*
 * Shows rows under an optional column header, with one selected row, keyboard movement and
 * scrolling both ways. The list itself holds the header and the body; row calls such as GetCount,
 * GetItemAt and Remove are passed on to the body, so their indexes are row indexes.
 * currentSelection is such an index, or -1 for none. An arrow or page key picks a target row,
 * selects it through SelectItem and scrolls the body with EnsureVisible. LayoutChildren decides
 * whether the columns need the horizontal bar, whose movement runs the layout again.
 */
#include "ui/List.h"

#include "ui/ListContainerElement.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

#include "ui/AttributeValues.h"
#include "ui/ControlAccessible.h"
#include "ui/ListBody.h"
#include "ui/ListContainerElement.h"
#include "ui/ListHeader.h"
#include "ui/ThreadCheck.h"

namespace ui {

List::List()
    : header(new ListHeader), body(new ListBody), horizontalScrollBar(new QScrollBar(Qt::Horizontal, this)) {
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar->hide();
    // Header and body get their shifted positions in LayoutChildren, so a moved bar only has to
    // run the layout.
    QObject::connect(horizontalScrollBar, &QScrollBar::valueChanged, this, [this] { LayoutNow(); });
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
        // Column positions count from the header; adding its origin gives list coordinates,
        // including the shift of horizontal scrolling. Hidden columns have no entry, so indexes
        // into the result count shown columns.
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
        // LayoutChildren reads the fixed height to place header and body when the columns are too
        // wide, so a header without one gets 28.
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
    // Rows after the removed one move up: with row 3 selected, removing row 1 makes the selection
    // 2.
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
    // Set before the notification, so a handler that reads the selection sees the new row.
    currentSelection = index;
    QAccessible::State changed;
    changed.selected = true;
    if (Control* old = GetItemAt(previous)) {
        old->update();
        AnnounceStateChange(old, changed);
    }
    if (Control* now = GetItemAt(index)) {
        now->update();
        AnnounceStateChange(now, changed);
    }
    Notify(QStringLiteral("itemselect"), index, previous);
    return true;
}

int List::GetColumnsWidth() const {
    if (!header->IsVisible()) return 0;
    int width = header->GetInset().left() + header->GetInset().right();
    int shown = 0;
    for (int i = 0; i < header->GetCount(); ++i) {
        Control* column = header->GetItemAt(i);
        if (!column->IsVisible()) continue;
        const int columnWidth = column->EstimateSize(size()).width();
        // A stretching column takes what is left: the columns then always fit.
        if (columnWidth <= 0) return 0;
        width += columnWidth + column->GetPadding().left() + column->GetPadding().right();
        ++shown;
    }
    // Gaps lie between shown columns only: widths of 100 and 150 with a gap of 2 and no inset or
    // padding give 252.
    return width + header->GetChildPadding() * std::max(0, shown - 1);
}

void List::LayoutChildren() {
    const QRect content = ContentRect();
    const int columns = GetColumnsWidth();
    // Also taken for a hidden header or a stretching column, where GetColumnsWidth gives 0.
    if (columns <= content.width()) {
        horizontalScrollBar->hide();
        {
            const QSignalBlocker block(horizontalScrollBar);
            horizontalScrollBar->setValue(0);
        }
        body->SetHorizontalExtent(0, 0);
        VerticalLayout::LayoutChildren();
        return;
    }
    constexpr int kBarHeight = 12;
    {
        // setRange may pull the value back into the new range and emit valueChanged, which would
        // call LayoutNow from inside the layout; the blocker stops that.
        const QSignalBlocker block(horizontalScrollBar);
        horizontalScrollBar->setRange(0, columns - content.width());
        horizontalScrollBar->setPageStep(content.width());
        horizontalScrollBar->setSingleStep(20);
    }
    horizontalScrollBar->setGeometry(content.left(), content.bottom() + 1 - kBarHeight, content.width(),
                                     kBarHeight);
    horizontalScrollBar->show();
    horizontalScrollBar->raise();
    // Read after setRange, so it is already limited to the new range.
    const int offset = horizontalScrollBar->value();
    const int headerHeight = header->GetFixedHeight();
    header->SetPos(QRect(content.left() - offset, content.top(), columns, headerHeight));
    body->SetHorizontalExtent(columns, offset);
    body->SetPos(QRect(content.left(), content.top() + headerHeight, content.width(),
                       std::max(0, content.height() - headerHeight - kBarHeight)));
}

void List::EnsureVisible(int index) {
    Control* row = GetItemAt(index);
    if (row == nullptr) return;
    // Row positions must be current before they are compared with the body's edges.
    body->LayoutNow();
    const int top = row->GetPos().top();
    const int bottom = row->GetPos().bottom();
    const int scroll = body->GetScrollPos().height();
    if (top < 0) {
        body->SetScrollPos(QSize(0, scroll + top));
    } else if (bottom >= body->height()) {
        // Row positions already include the scroll. With a body 100 high, scroll 40 and a row from
        // 90 to 119, the new scroll is 40 + 119 - 100 + 1 = 60, which puts the row's last pixel at
        // 99.
        body->SetScrollPos(QSize(0, scroll + bottom - body->height() + 1));
    }
}

void List::keyPressEvent(QKeyEvent* event) {
    const int count = GetCount();
    const int current = currentSelection;
    // The selected row sees the key first and can use it up, even an arrow key. If it is no
    // ListContainerElement, the cast gives null and the list handles the key.
    if (auto* row = dynamic_cast<ListContainerElement*>(GetItemAt(current)); row && row->OnRowKey(event)) {
        event->accept();
        return;
    }
    const int page = std::max(1, body->height() / 30);
    int target = -2;
    switch (event->key()) {
        case Qt::Key_Up:
            target = current <= 0 ? 0 : current - 1;
            break;
        case Qt::Key_Down:
            target = current < 0 ? 0 : std::min(count - 1, current + 1);
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = count - 1;
            break;
        case Qt::Key_PageUp:
            target = std::max(0, current - page);
            break;
        case Qt::Key_PageDown:
            target = std::min(count - 1, std::max(0, current) + page);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (Control* row = GetItemAt(current)) row->Notify(QStringLiteral("itemactivate"));
            return;
        default:
            event->ignore();
            return;
    }
    if (count == 0 || target < 0) return;
    // Skip rows hidden under a collapsed tree node, in the direction of travel.
    const int step = target >= current ? 1 : -1;
    while (target >= 0 && target < count && !GetItemAt(target)->IsVisible()) target += step;
    // Running off either end means no visible row was found that way, and the selection stays.
    if (target < 0 || target >= count) return;
    SelectItem(target);
    EnsureVisible(target);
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
        // Scroll bar and child padding go to the body because it holds the rows; the list's own
        // layout holds the header and the body.
        body->EnableScrollBar(ParseBool(value));
    } else if (attribute == "childpadding") {
        body->SetChildPadding(ParseInt(value));
    } else if (attribute == "emptytext") {
        // Named after the list, whose name the skin gives before this attribute.
        body->SetEmptyHint(value, GetName() + QStringLiteral("Hint"));
    } else {
        VerticalLayout::SetAttribute(attribute, value);
    }
}

}  // namespace ui
