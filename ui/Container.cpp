/*
 * Keeps an ordered list of child controls, owns their lifetime and assigns their positions.
 * Changes to the list or the spacing queue one later layout pass, while a new position or a scroll
 * movement lays out at once. Subclasses replace LayoutChildren() and can use the helpers here for
 * the content area, floating children and the scroll range. The item list is separate from Qt's
 * own child list, which also holds the scroll bar, so both must be updated together.
 */
#include "ui/Container.h"

#include <QCoreApplication>

#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "ui/AttributeValues.h"
#include "ui/PaintManager.h"
#include "ui/ThreadCheck.h"

namespace ui {

namespace {
constexpr int kScrollBarWidth = 12;
constexpr int kWheelStep = 60;
}  // namespace

Container::Container() = default;

Container::~Container() {
    // Children go first, while this container is still whole: their destructors look at their parent.
    std::vector<Control*> children;
    // The list is emptied before the first delete, so a child's destructor that reaches this
    // container cannot find half-deleted siblings in it.
    children.swap(items);
    for (Control* child : children) {
        child->SetParentControl(nullptr);
        delete child;
    }
}

int Container::GetCount() const {
    return static_cast<int>(items.size());
}

Control* Container::GetItemAt(int index) const {
    if (index < 0 || index >= static_cast<int>(items.size())) return nullptr;
    return items[static_cast<size_t>(index)];
}

int Container::GetItemIndex(Control* control) const {
    const auto it = std::find(items.begin(), items.end(), control);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// The index is the position after the control has been taken out: moving A to 2 in A, B, C gives
// B, C, A.
bool Container::SetItemIndex(Control* control, int index) {
    UI_CHECK_WINDOW_THREAD();
    const int current = GetItemIndex(control);
    if (current < 0 || index < 0 || index >= GetCount()) return false;
    items.erase(items.begin() + current);
    items.insert(items.begin() + index, control);
    ScheduleLayout();
    return true;
}

bool Container::Add(Control* control) {
    return InsertItem(control, GetCount());
}

bool Container::AddAt(Control* control, int index) {
    return InsertItem(control, index);
}

// An index equal to the count appends. A control that is already an item here is refused; use
// SetItemIndex() to move it.
bool Container::InsertItem(Control* control, int index) {
    UI_CHECK_WINDOW_THREAD();
    if (control == nullptr || index < 0 || index > static_cast<int>(items.size())) return false;
    if (GetItemIndex(control) >= 0) return false;
    // A control coming from another container is only dropped from that one's list. Going through
    // Remove() there could destroy it while it is being moved.
    if (auto* previous = dynamic_cast<Container*>(control->GetParent())) previous->ForgetItem(control);
    items.insert(items.begin() + index, control);
    control->setParent(this);
    control->SetManager(GetManager(), this);
    // Changing the parent hides a Qt widget, so its visibility has to be applied again after
    // setParent().
    control->setVisible(control->IsVisible());
    // A newly added child lies above its siblings and would otherwise cover the scroll bar.
    if (scrollBar) scrollBar->raise();
    ScheduleLayout();
    return true;
}

bool Container::Remove(Control* control) {
    return RemoveItem(control);
}

bool Container::RemoveAt(int index) {
    Control* control = GetItemAt(index);
    return control != nullptr && RemoveItem(control);
}

// With autoDestroy off the control survives hidden and without a parent, and the caller then owns
// it. With it on, the pointer must not be used after this call. The control leaves the list before
// it is destroyed, so no layout can touch it.
bool Container::RemoveItem(Control* control) {
    UI_CHECK_WINDOW_THREAD();
    const int index = GetItemIndex(control);
    if (index < 0) return false;
    items.erase(items.begin() + index);
    control->SetParentControl(nullptr);
    if (autoDestroy) {
        Destroy(control);
    } else {
        control->hide();
        control->setParent(nullptr);
    }
    ScheduleLayout();
    return true;
}

void Container::RemoveAll() {
    UI_CHECK_WINDOW_THREAD();
    std::vector<Control*> children;
    children.swap(items);
    for (Control* child : children) {
        child->SetParentControl(nullptr);
        if (autoDestroy) {
            Destroy(child);
        } else {
            child->hide();
            child->setParent(nullptr);
        }
    }
    // Moving the bar to 0 can trigger an immediate layout, which is harmless here because the list
    // is already empty.
    if (scrollBar) scrollBar->setValue(0);
    ScheduleLayout();
}

void Container::Destroy(Control* control) {
    // Deferred deletion waits for the event loop, so a control can be removed from within its own
    // event handler. Until then it is only hidden.
    if (delayedDestroy) {
        control->hide();
        control->deleteLater();
    } else {
        delete control;
    }
}

void Container::ForgetItem(Control* control) {
    const auto it = std::find(items.begin(), items.end(), control);
    if (it == items.end()) return;
    items.erase(it);
    ScheduleLayout();
}

void Container::SetInset(const QMargins& value) {
    UI_CHECK_WINDOW_THREAD();
    inset = value;
    ScheduleLayout();
}

void Container::SetChildPadding(int value) {
    UI_CHECK_WINDOW_THREAD();
    childPadding = value;
    ScheduleLayout();
}

void Container::EnableScrollBar(bool vertical) {
    UI_CHECK_WINDOW_THREAD();
    scrollEnabled = vertical;
    if (vertical && scrollBar == nullptr) {
        scrollBar = new QScrollBar(Qt::Vertical, this);
        scrollBar->hide();
        // Scrolling lays out directly rather than through the queue, so the children follow the
        // bar without delay. This is also why the range update has to block the bar's signals.
        QObject::connect(scrollBar, &QScrollBar::valueChanged, this, [this] { LayoutNow(); });
    }
    if (!vertical && scrollBar) scrollBar->hide();
    ScheduleLayout();
}

QSize Container::GetScrollPos() const {
    return QSize(0, scrollBar ? scrollBar->value() : 0);
}

void Container::SetScrollPos(const QSize& pos) {
    UI_CHECK_WINDOW_THREAD();
    if (scrollBar) scrollBar->setValue(pos.height());
}

QSize Container::GetScrollRange() const {
    return QSize(0, scrollBar ? scrollBar->maximum() : 0);
}

void Container::SetPos(const QRect& rect) {
    Control::SetPos(rect);
    // Layouts position children through SetPos(), so a nested container arranges its own children
    // within the same pass, down the whole tree.
    LayoutNow();
}

void Container::SetAttribute(const QString& attribute, const QString& value) {
    using namespace AttributeValues;
    if (attribute == "inset") {
        SetInset(ParseMargins(value));
    } else if (attribute == "childpadding") {
        SetChildPadding(ParseInt(value));
    } else if (attribute == "vscrollbar") {
        EnableScrollBar(ParseBool(value));
    } else if (attribute == "autodestroy") {
        SetAutoDestroy(ParseBool(value));
    } else if (attribute == "delayeddestroy") {
        SetDelayedDestroy(ParseBool(value));
    } else {
        Control::SetAttribute(attribute, value);
    }
}

void Container::SetManager(PaintManager* paintManager, Control* parent) {
    Control::SetManager(paintManager, parent);
    // Passing the manager on lets a subtree be built first and attached later: its descendants
    // receive the manager when the top is inserted.
    for (Control* child : items) child->SetManager(paintManager, this);
}

// Searches depth first, starting with this container, so among equal names the first in tree order
// is returned.
Control* Container::FindControl(const QString& controlName) {
    if (Control* self = Control::FindControl(controlName)) return self;
    for (Control* child : items) {
        if (Control* found = child->FindControl(controlName)) return found;
    }
    return nullptr;
}

void Container::NeedUpdate() {
    Control::NeedUpdate();
    for (Control* child : items) child->NeedUpdate();
    ScheduleLayout();
}

// Many changes in a row share one pass: adding 100 children queues a single call. With this object
// as the context, Qt drops the queued call if the container is destroyed first.
void Container::ScheduleLayout() {
    if (layoutPending) return;
    layoutPending = true;
    QMetaObject::invokeMethod(
        this, [this] { LayoutNow(); }, Qt::QueuedConnection);
}

void Container::LayoutNow() {
    // Cleared before the layout runs, so a change made during the layout can queue another pass
    // instead of being lost.
    layoutPending = false;
    LayoutChildren();
}

QRect Container::ContentRect() const {
    QRect content = rect().marginsRemoved(inset);
    if (scrollBar && scrollBar->isVisible()) content.setRight(content.right() - kScrollBarWidth);
    return content;
}

// Returns the scroll offset, or 0 when everything fits or scrolling is off. A content 500 high in
// an area of 300 gives a range of 0 to 200, so the last position shows the bottom edge.
int Container::UpdateScrollRange(int contentHeight) {
    if (!scrollEnabled || scrollBar == nullptr) return 0;
    const QRect full = rect().marginsRemoved(inset);
    const int overflow = contentHeight - full.height();
    if (overflow <= 0) {
        scrollBar->hide();
        // Without the blocker a change of value would start another layout from inside the one
        // that is calling this method.
        const QSignalBlocker block(scrollBar);
        scrollBar->setValue(0);
        return 0;
    }
    {
        // A smaller range can force the value down, which would also signal a new layout; the
        // corrected value is returned at the end instead.
        const QSignalBlocker block(scrollBar);
        scrollBar->setRange(0, overflow);
        scrollBar->setPageStep(full.height());
        scrollBar->setSingleStep(kWheelStep / 2);
    }
    scrollBar->setGeometry(full.right() + 1 - kScrollBarWidth, full.top(), kScrollBarWidth, full.height());
    scrollBar->show();
    scrollBar->raise();
    return scrollBar->value();
}

void Container::wheelEvent(QWheelEvent* event) {
    if (scrollBar && scrollBar->isVisible()) {
        // One notch of a usual wheel is 120 units and moves the content by 60. Turning away from
        // the user is positive, hence the subtraction.
        const int steps = event->angleDelta().y() / 120;
        const int before = scrollBar->value();
        scrollBar->setValue(before - steps * kWheelStep);
        if (steps == 0 || scrollBar->value() != before) {
            event->accept();
            return;
        }
    }
    // A container that cannot move that way hands the wheel to the one around it, so a list at its end
    // lets the page scroll. Handed on here rather than left to the toolkit, which passes on only the
    // wheel events that came from the system.
    QWidget* outer = isWindow() ? nullptr : parentWidget();
    if (outer == nullptr) {
        event->ignore();
        return;
    }
    // The position is mapped into the outer widget's coordinates, as a receiver expects; the rest
    // is copied unchanged. sendEvent() returns only after delivery, so the event can live on the
    // stack, and its accepted state is then carried back to the original.
    QWheelEvent handed(outer->mapFromGlobal(event->globalPosition()), event->globalPosition(), event->pixelDelta(),
                       event->angleDelta(), event->buttons(), event->modifiers(), event->phase(),
                       event->inverted());
    QCoreApplication::sendEvent(outer, &handed);
    event->setAccepted(handed.isAccepted());
}

// The float position is relative to the content's corner, and a fixed size overrides the one in
// the rectangle: content at (10,10), position (5,5) with size 50 by 20 and a fixed width of 80
// gives (15,15) with size 80 by 20.
void Container::PlaceFloating(Control* child, const QRect& content) {
    const QRect pos = child->GetFloatPos();
    QSize size(child->GetFixedWidth() > 0 ? child->GetFixedWidth() : pos.width(),
               child->GetFixedHeight() > 0 ? child->GetFixedHeight() : pos.height());
    child->SetPos(QRect(content.topLeft() + pos.topLeft(), size));
}

// The base layout makes no row or column: children share the same content area and may overlap,
// each reduced by its own padding.
void Container::LayoutChildren() {
    const QRect content = ContentRect();
    for (Control* child : items) {
        if (!child->IsVisible()) continue;
        if (child->IsFloat()) {
            PlaceFloating(child, content);
            continue;
        }
        QRect area = content.marginsRemoved(child->GetPadding());
        const QSize wish = child->EstimateSize(area.size());
        // An estimate of 0 means no wish of its own, so the child fills the area in that
        // direction; a wish of 100 by 0 gives a child 100 wide and as high as the area.
        if (wish.width() > 0) area.setWidth(wish.width());
        if (wish.height() > 0) area.setHeight(wish.height());
        child->SetPos(area);
    }
}

}  // namespace ui
