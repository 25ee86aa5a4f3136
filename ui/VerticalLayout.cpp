/*
 * Stacks the visible children from top to bottom in two passes. The first asks each for its size
 * and sums the fixed heights, paddings and gaps; children that wish for no height share what is
 * left. The total sets the scroll range, and the second pass places the children, moved up by the
 * scroll offset. Hidden and floating children take no room in the stack.
 */
#include "ui/VerticalLayout.h"

#include <algorithm>

namespace ui {

void VerticalLayout::LayoutChildren() {
    QRect content = ContentRect();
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
        fixedTotal += pad.top() + pad.bottom();
        if (wish.height() > 0) {
            fixedTotal += wish.height();
        } else {
            ++stretchCount;
        }
        placements.push_back({child, wish});
    }
    if (placements.empty()) {
        UpdateScrollRange(0);
        return;
    }
    fixedTotal += GetChildPadding() * static_cast<int>(placements.size() - 1);

    auto stretchHeight = [&](const QRect& area, Control* child) {
        // With an area of 300, fixedTotal 100 and two stretching children, each gets 100. When the
        // fixed parts fill the area the share is 0 and the minimum height decides.
        const int share = stretchCount > 0 ? std::max(0, area.height() - fixedTotal) / stretchCount : 0;
        return std::max(share, child->GetMinHeight());
    };
    int contentHeight = fixedTotal;
    for (const Slot& slot : placements) {
        if (slot.wish.height() <= 0) contentHeight += stretchHeight(content, slot.child);
    }
    const int offset = UpdateScrollRange(contentHeight);
    // Read again because updating the scroll range may change the content area; the stretch
    // heights below use the new one.
    content = ContentRect();

    int y = content.top() - offset;
    for (const Slot& slot : placements) {
        const QMargins pad = slot.child->GetPadding();
        const int height = slot.wish.height() > 0 ? slot.wish.height() : stretchHeight(content, slot.child);
        const int width =
            slot.wish.width() > 0 ? slot.wish.width() : content.width() - pad.left() - pad.right();
        y += pad.top();
        slot.child->SetPos(QRect(content.left() + pad.left(), y, std::max(0, width), std::max(0, height)));
        y += height + pad.bottom() + GetChildPadding();
    }
}

}  // namespace ui
