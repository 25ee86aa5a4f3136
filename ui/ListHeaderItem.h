#pragma once

#include "ui/Label.h"

namespace ui {

// One column of a list header: its caption, and its width is the column's width.
class ListHeaderItem : public Label {
public:
    ListHeaderItem();
    QString GetClass() const override { return QStringLiteral("ListHeaderItemUI"); }

protected:
    void PaintBorder(QPainter& painter) override;
};

}  // namespace ui
