#include "ui/ListBody.h"

#include <algorithm>

namespace ui {

void ListBody::SetHorizontalExtent(int width, int offset) {
    extent = width;
    horizontalOffset = offset;
}

ListBody::~ListBody() {
    // The hint is no row, so the rows' teardown does not take it; it goes while this body is still whole,
    // as its destructor looks at its parent.
    delete emptyHint;
}

void ListBody::SetEmptyHint(const QString& text, const QString& name) {
    if (text.isEmpty()) {
        delete emptyHint;
        emptyHint = nullptr;
        return;
    }
    if (emptyHint == nullptr) {
        // Not one of the rows: a child widget of the body that the layout places while no row is there.
        emptyHint = new Label;
        emptyHint->ApplyAttributeList(QStringLiteral("align=\"center\" valign=\"top\" textcolor=\"#FF5A6674\""));
        emptyHint->setParent(this);
        emptyHint->SetManager(GetManager(), this);
    }
    emptyHint->SetName(name);
    emptyHint->SetText(text);
    NeedUpdate();
}

void ListBody::SetManager(PaintManager* paintManager, Control* parent) {
    VerticalLayout::SetManager(paintManager, parent);
    if (emptyHint != nullptr) emptyHint->SetManager(paintManager, this);
}

void ListBody::LayoutChildren() {
    VerticalLayout::LayoutChildren();
    if (emptyHint != nullptr) {
        const bool empty = GetCount() == 0;
        constexpr int kMargin = 16;
        if (empty) emptyHint->SetPos(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin));
        emptyHint->setVisible(empty);
    }
    if (extent <= 0) return;
    for (Control* child : Items()) {
        if (!child->IsVisible() || child->IsFloat()) continue;
        const QRect pos = child->GetPos();
        child->SetPos(
            QRect(pos.left() - horizontalOffset, pos.top(), std::max(pos.width(), extent), pos.height()));
    }
}

}  // namespace ui
