#pragma once

#include <QString>

namespace ui {

class Control;

// One notification of a control tree: what happened (type text such as "click", "selectchanged",
// "itemselect", "killfocus", "windowinit"), which control raised it, and two parameters.
struct Notification {
    QString type;
    Control* sender = nullptr;
    qintptr wParam = 0;
    qintptr lParam = 0;
};

// Whoever registers with a paint manager receives every notification of its control tree.
class NotifyReceiver {
public:
    virtual ~NotifyReceiver() = default;
    virtual void Notify(Notification& msg) = 0;
};

}  // namespace ui
