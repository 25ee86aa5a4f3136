#pragma once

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
    qintptr HandleMessage(quint32 message, quintptr wParam, qintptr lParam) override;
    Qt::WindowFlags NativeFlags(quint32 style) const override;
    virtual void OnMenuCreated() {}

private:
    QString skinName;
};

}  // namespace ui
