#include "ui/ListBody.h"

#include <algorithm>

namespace ui {

void ListBody::SetHorizontalExtent(int width, int offset) {
    extent = width;
    horizontalOffset = offset;
}

void ListBody::LayoutChildren() {
    VerticalLayout::LayoutChildren();
    if (extent <= 0) return;
    for (Control* child : Items()) {
        if (!child->IsVisible() || child->IsFloat()) continue;
        const QRect pos = child->GetPos();
        child->SetPos(
            QRect(pos.left() - horizontalOffset, pos.top(), std::max(pos.width(), extent), pos.height()));
    }
}

}  // namespace ui
