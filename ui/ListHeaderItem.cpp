#include "ui/ListHeaderItem.h"

#include <QPainter>

namespace ui {

ListHeaderItem::ListHeaderItem() {
    SetTextAlignment(Qt::AlignCenter);
}

void ListHeaderItem::PaintBorder(QPainter& painter) {
    Label::PaintBorder(painter);
    // A thin separator on the right edge tells the columns apart.
    painter.fillRect(QRect(width() - 1, 3, 1, height() - 6), QColor(0xC8, 0xCE, 0xD8));
}

}  // namespace ui
