#pragma once

#include "ui/Label.h"

namespace ui {

// A label for longer text; the caption rectangle treats it like a button (no window drag over it).
class Text : public Label {
public:
    QString GetClass() const override { return QStringLiteral("TextUI"); }
};

}  // namespace ui
