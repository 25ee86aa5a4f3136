#pragma once

#include "ui/Option.h"

namespace ui {

// An option that toggles on each click; "selectchanged" follows every change.
class CheckBox : public Option {
public:
    QString GetClass() const override { return QStringLiteral("CheckBoxUI"); }

    bool GetCheck() const { return IsSelected(); }
    void SetCheck(bool value, bool notify = true) { Selected(value, notify); }
};

}  // namespace ui
