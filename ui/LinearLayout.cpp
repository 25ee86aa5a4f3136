/*
 * Arranges children along one axis, with the same code for rows and columns through Along, Across
 * and the padding helpers. A first pass places floating children apart and collects the wished
 * sizes. A column then reports its full length to UpdateScrollRange and gets back the scroll
 * offset, and a last pass sets the positions.
 */
#include "ui/LinearLayout.h"

#include <algorithm>

namespace ui {

void LinearLayout::LayoutChildren() {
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
        fixedTotal += PaddingAlong(child->GetPadding());
        if (Along(wish) > 0) {
            fixedTotal += Along(wish);
        } else {
            ++stretchCount;
        }
        placements.push_back({child, wish});
    }
    const bool scrolls = axis == Axis::kColumn;
    if (placements.empty()) {
        // An emptied column reports length zero so that no range from earlier children stays.
        if (scrolls) UpdateScrollRange(0);
        return;
    }
    fixedTotal += GetChildPadding() * static_cast<int>(placements.size() - 1);

    // Takes the area as a parameter because it is needed both before and after the content
    // rectangle is read again.
    auto stretchLength = [&](const QRect& area, const Control* child) {
        const int share = stretchCount > 0 ? std::max(0, Along(area.size()) - fixedTotal) / stretchCount : 0;
        return std::max(share, MinAlong(child));
    };
    int offset = 0;
    if (scrolls) {
        // A column 100 high with fixedTotal 80 and two stretching children of minimum 30 has a
        // share of 10, so both get 30 and the length is 140.
        int contentLength = fixedTotal;
        for (const Slot& slot : placements) {
            if (Along(slot.wish) <= 0) contentLength += stretchLength(content, slot.child);
        }
        offset = UpdateScrollRange(contentLength);
        content = ContentRect();  // a scroll bar that appeared narrows the content
    }

    int position = (axis == Axis::kRow ? content.left() : content.top()) - offset;
    for (const Slot& slot : placements) {
        const QMargins pad = slot.child->GetPadding();
        const int along = Along(slot.wish) > 0 ? Along(slot.wish) : stretchLength(content, slot.child);
        const int across =
            Across(slot.wish) > 0 ? Across(slot.wish) : Across(content.size()) - PaddingAcross(pad);
        if (axis == Axis::kRow) {
            position += pad.left();
            slot.child->SetPos(
                QRect(position, content.top() + pad.top(), std::max(0, along), std::max(0, across)));
            position += along + pad.right();
        } else {
            position += pad.top();
            slot.child->SetPos(
                QRect(content.left() + pad.left(), position, std::max(0, across), std::max(0, along)));
            position += along + pad.bottom();
        }
        position += GetChildPadding();
    }
}

}  // namespace ui
