/*
 * Init creates the window, whose create message builds the skin, then sizes the window to its
 * items, keeps it on the screen and shows it. A clicked item comes back through Notify, which
 * turns its position into a value for Receive and then sends the closing value. Escape goes
 * through Receive as well, while losing activation closes the window directly.
 */
#include "ui/MenuWnd.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "ui/Container.h"
#include "ui/MenuElement.h"
#include "ui/WindowMessages.h"

namespace ui {

MenuWnd::MenuWnd() {
    SetDeleteOnFinalMessage(true);
}

Qt::WindowFlags MenuWnd::NativeFlags(quint32) const {
    return Qt::Popup | Qt::FramelessWindowHint;
}

bool MenuWnd::Init(QWidget* owner, const QString& skin, const QPoint& screenPoint) {
    // Stored before Create, because the create message handler reads it to build the skin.
    skinName = skin;
    Create(owner, QStringLiteral("Menu"), WindowStyle::kPopup, 0, screenPoint.x(), screenPoint.y(), 160, 100);
    Control* root = GetPaintManager().GetRoot();
    if (root == nullptr) {
        Close(kCloseValue);
        return false;
    }
    // Height follows the items; width comes from the skin's size.
    int height = 0;
    if (auto* list = dynamic_cast<Container*>(root)) {
        const QMargins inset = list->GetInset();
        height = inset.top() + inset.bottom();
        for (int i = 0; i < list->GetCount(); ++i) {
            Control* item = list->GetItemAt(i);
            if (!item->IsVisible()) continue;
            const QMargins pad = item->GetPadding();
            // Hidden items are skipped, and an item without a fixed height counts as 28, the
            // height a MenuElement gives itself. Five such items without padding in an inset of 3
            // above and below give 3 + 3 + 5 * 28 = 146.
            height += (item->GetFixedHeight() > 0 ? item->GetFixedHeight() : 28) + pad.top() + pad.bottom();
        }
    }
    QRect frame(screenPoint, QSize(width(), std::max(height, 8)));
    if (QScreen* s = QGuiApplication::screenAt(screenPoint)) {
        const QRect area = s->availableGeometry();
        // The menu is moved, not shrunk: 160 wide at x 1900 with a right edge of 1919, it starts
        // at 1760.
        if (frame.right() > area.right()) frame.moveRight(area.right());
        if (frame.bottom() > area.bottom()) frame.moveBottom(area.bottom());
    }
    setGeometry(frame);
    // Called after the skin is built and before the window shows, so marks set by a derived menu
    // are there at the first paint.
    OnMenuCreated();
    ShowWindow(true);
    // The keyboard starts on the first item, so Enter or the arrows work at once.
    MoveFocus(1);
    return true;
}

std::vector<MenuElement*> MenuWnd::Items() const {
    std::vector<MenuElement*> items;
    auto* list = dynamic_cast<Container*>(GetPaintManager().GetRoot());
    if (list == nullptr) return items;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* item = dynamic_cast<MenuElement*>(list->GetItemAt(i));
        // Separators, disabled and hidden items are left out, so the arrow keys step over them.
        if (item && item->IsEnabled() && item->IsVisible() && !item->GetText().isEmpty())
            items.push_back(item);
    }
    return items;
}

void MenuWnd::MoveFocus(int step) {
    const std::vector<MenuElement*> items = Items();
    if (items.empty()) return;
    const auto count = static_cast<int>(items.size());
    int current = -1;
    for (int i = 0; i < count; ++i) {
        if (items[static_cast<size_t>(i)]->hasFocus()) current = i;
    }
    // Without a focused item, Down starts at the first and Up at the last. Adding count keeps the
    // remainder from going negative: with 3 items, Up from 0 gives (0 - 1 + 3) % 3 = 2.
    const int next = current < 0 ? (step > 0 ? 0 : count - 1) : (current + step + count) % count;
    items[static_cast<size_t>(next)]->setFocus(Qt::TabFocusReason);
}

bool MenuWnd::OnEscape() {
    Receive(kCloseValue);
    return true;
}

void MenuWnd::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Down) {
        MoveFocus(1);
        return;
    }
    if (event->key() == Qt::Key_Up) {
        MoveFocus(-1);
        return;
    }
    WindowBase::keyPressEvent(event);
}

void MenuWnd::changeEvent(QEvent* event) {
    WindowBase::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || IsDestroyed()) return;
    if (isActiveWindow()) {
        // An activation change that arrives before the menu was ever active must not close it, so
        // closing waits for this flag.
        wasActive = true;
    } else if (wasActive) {
        Close(kCloseValue);
    }
}

qintptr MenuWnd::HandleMessage(quint32 message, quintptr wParam, qintptr lParam) {
    if (message == Msg::kCreate) {
        BuildSkin(skinName, nullptr, this);
        return 0;
    }
    return WindowBase::HandleMessage(message, wParam, lParam);
}

MenuElement* MenuWnd::FindItem(const QString& name) {
    return dynamic_cast<MenuElement*>(GetPaintManager().FindControl(name));
}

void MenuWnd::Receive(int value) {
    if (value == kCloseValue) Close(kCloseValue);
}

void MenuWnd::Notify(Notification& msg) {
    if (msg.type != QLatin1String("click") || dynamic_cast<MenuElement*>(msg.sender) == nullptr) return;
    auto* menu = dynamic_cast<Container*>(msg.sender->GetParent());
    // The position counts all children, separators included: with a separator at 1, the item after
    // it is at 2 and sends 5.
    const int position = menu ? menu->GetItemIndex(msg.sender) : -1;
    if (position < 0) return;
    Receive(position + kFirstItemValue);
    Receive(kCloseValue);
}

}  // namespace ui
