#pragma once

#include "ui/Label.h"
#include "ui/VerticalLayout.h"

namespace ui {

// The scrolling part of a list that holds its rows. When the list's columns are wider than the
// body, rows are as wide as the columns and shifted left by the horizontal scroll offset.
class ListBody : public VerticalLayout {
public:
    ListBody() { EnableScrollBar(true); }
    ~ListBody() override;
    QString GetClass() const override { return QStringLiteral("ListBodyUI"); }

    void SetHorizontalExtent(int width, int offset);

    // A text shown across the body while it has no rows, saying how to fill it; an empty text shows none.
    void SetEmptyHint(const QString& text, const QString& name);
    Label* GetEmptyHint() const { return emptyHint; }
    void SetManager(PaintManager* paintManager, Control* parent) override;

protected:
    void LayoutChildren() override;

private:
    Label* emptyHint = nullptr;
    int extent = 0;
    int horizontalOffset = 0;
};

}  // namespace ui
