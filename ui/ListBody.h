#pragma once

#include "ui/VerticalLayout.h"

namespace ui {

// The scrolling part of a list that holds its rows. When the list's columns are wider than the
// body, rows are as wide as the columns and shifted left by the horizontal scroll offset.
class ListBody : public VerticalLayout {
public:
    ListBody() { EnableScrollBar(true); }
    QString GetClass() const override { return QStringLiteral("ListBodyUI"); }

    void SetHorizontalExtent(int width, int offset);

protected:
    void LayoutChildren() override;

private:
    int extent = 0;
    int horizontalOffset = 0;
};

}  // namespace ui
