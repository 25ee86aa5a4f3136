#pragma once

#include "ui/Container.h"

namespace ui {

// Children in a line along one axis: fixed lengths along the axis are kept, the rest share what is
// left (never below their minimum); across the axis they fill the container unless fixed. A column
// scrolls when "vscrollbar" is set and the children do not fit; a row never scrolls.
class LinearLayout : public Container {
public:
    enum class Axis { kRow, kColumn };

protected:
    explicit LinearLayout(Axis axis) : axis(axis) {}
    void LayoutChildren() override;

private:
    int Along(const QSize& size) const { return axis == Axis::kRow ? size.width() : size.height(); }
    int Across(const QSize& size) const { return axis == Axis::kRow ? size.height() : size.width(); }
    int PaddingAlong(const QMargins& pad) const {
        return axis == Axis::kRow ? pad.left() + pad.right() : pad.top() + pad.bottom();
    }
    int PaddingAcross(const QMargins& pad) const {
        return axis == Axis::kRow ? pad.top() + pad.bottom() : pad.left() + pad.right();
    }
    int MinAlong(const Control* child) const {
        return axis == Axis::kRow ? child->GetMinWidth() : child->GetMinHeight();
    }

    const Axis axis;
};

}  // namespace ui
