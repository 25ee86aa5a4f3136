#pragma once

#include "ui/Control.h"

namespace ui {

// A control that shows its text.
class Label : public Control {
public:
    QString GetClass() const override { return QStringLiteral("LabelUI"); }

protected:
    void PaintText(QPainter& painter) override;
};

}  // namespace ui
