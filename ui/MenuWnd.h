#pragma once

#include <vector>

#include "ui/Notification.h"
#include "ui/WindowBase.h"

namespace ui {

class MenuElement;

// A context menu built from a skin at a screen point. Clicking an item broadcasts the item's
// 0-based position plus 3 to Receive, then 1, which closes the menu. Menu classes override Receive
// for their items and OnMenuCreated to mark items.
class MenuWnd : public WindowBase, public NotifyReceiver {
public:
    MenuWnd();

    // Builds the skin and shows the menu with its top-left corner at the point (kept on screen).
    bool Init(QWidget* owner, const QString& skin, const QPoint& screenPoint);
    MenuElement* FindItem(const QString& name);

    virtual void Receive(int value);
    void Notify(Notification& msg) override;

    // Value that closes the menu.
    static constexpr int kCloseValue = 1;
    // Offset of the first item's value.
    static constexpr int kFirstItemValue = 3;

protected:
    bool OnEscape() override;
    // Up and Down move the focus through the enabled items, wrapping at the ends.
    void keyPressEvent(QKeyEvent* event) override;
    // A menu that loses the focus to another window closes, as a click outside does.
    void changeEvent(QEvent* event) override;
    qintptr HandleMessage(quint32 message, quintptr wParam, qintptr lParam) override;
    Qt::WindowFlags NativeFlags(quint32 style) const override;
    virtual void OnMenuCreated() {}

private:
    std::vector<MenuElement*> Items() const;
    void MoveFocus(int step);

    QString skinName;
    bool wasActive = false;
};

}  // namespace ui
