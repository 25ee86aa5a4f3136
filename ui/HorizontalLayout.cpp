/*
 * Lays out a row in two passes over the children. The first places floating children apart from
 * the row and sums the fixed widths, paddings and gaps. The second hands the leftover width to
 * children that wished for none and sets the positions from left to right.
 */
#include "ui/HorizontalLayout.h"

#include <algorithm>

namespace ui {

void HorizontalLayout::LayoutChildren() {
    const QRect content = ContentRect();
    struct Slot {
        Control* child;
        QSize wish;
    };
    std::vector<Slot> placements;
    int fixedTotal = 0;
    int stretchCount = 0;
    for (Control* child : Items()) {
        if (!child->IsVisible()) continue;
        if (child->IsFloat()) {
            PlaceFloating(child, content);
            continue;
        }
        const QSize wish = child->EstimateSize(content.size());
        const QMargins pad = child->GetPadding();
        fixedTotal += pad.left() + pad.right();
        if (wish.width() > 0) {
            fixedTotal += wish.width();
        } else {
            ++stretchCount;
        }
        placements.push_back({child, wish});
    }
    if (placements.empty()) return;
    fixedTotal += GetChildPadding() * static_cast<int>(placements.size() - 1);
    // With 300 pixels of content, one fixed child of 100, two stretching ones, gaps of 10 and no
    // padding, fixedTotal is 120 and a share is (300 - 120) / 2 = 90.
    const int share = stretchCount > 0 ? std::max(0, content.width() - fixedTotal) / stretchCount : 0;

    int x = content.left();
    for (const Slot& slot : placements) {
        const QMargins pad = slot.child->GetPadding();
        const int width =
            slot.wish.width() > 0 ? slot.wish.width() : std::max(share, slot.child->GetMinWidth());
        const int height =
            slot.wish.height() > 0 ? slot.wish.height() : content.height() - pad.top() - pad.bottom();
        x += pad.left();
        slot.child->SetPos(QRect(x, content.top() + pad.top(), std::max(0, width), std::max(0, height)));
        x += width + pad.right() + GetChildPadding();
    }
}

}  // namespace ui
