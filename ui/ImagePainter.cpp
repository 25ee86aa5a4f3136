/*
 * Paints one image as an ImageDescriptor asks. Draw works out the target and source rectangles and
 * sets the opacity, then hands either the whole image or its corner, edge and middle parts to
 * DrawPart, which stretches or tiles what it gets.
 */
#include "ui/ImagePainter.h"

namespace ui {

QRect ImagePainter::TargetRect(const QRect& controlRect, const ImageDescriptor& descriptor) {
    if (descriptor.dest.isEmpty()) return controlRect;
    // dest counts from the control's top left corner: x 0, y 2 in a control at 10, 20 lands at 10,
    // 22. The intersection keeps the image inside the control.
    QRect target = descriptor.dest.translated(controlRect.topLeft());
    return target.intersected(controlRect);
}

void ImagePainter::DrawPart(QPainter& painter, const QRect& target, const QImage& image, const QRect& source,
                            bool xtiled, bool ytiled) {
    // This also skips the parts that a corner margin of zero leaves empty.
    if (target.isEmpty() || source.isEmpty()) return;
    if (!xtiled && !ytiled) {
        painter.drawImage(target, image, source);
        return;
    }
    // Along an axis that is not tiled the step is the whole target, so that loop runs once. A 40
    // pixel target tiled with a 16 pixel source gets cells of 16, 16 and 8.
    const int stepX = xtiled ? source.width() : target.width();
    const int stepY = ytiled ? source.height() : target.height();
    for (int y = target.top(); y <= target.bottom(); y += stepY) {
        for (int x = target.left(); x <= target.right(); x += stepX) {
            QRect cell(x, y, stepX, stepY);
            cell = cell.intersected(target);
            QRect part = source;
            // The source is cut to the width of the clipped cell, so the last tile is cropped
            // instead of squeezed.
            if (xtiled) part.setWidth(cell.width());
            if (ytiled) part.setHeight(cell.height());
            painter.drawImage(cell, image, part);
        }
    }
}

void ImagePainter::Draw(QPainter& painter, const QRect& controlRect, const ImageDescriptor& descriptor,
                        const QImage& image) {
    if (image.isNull()) return;
    const QRect target = TargetRect(controlRect, descriptor);
    QRect source = descriptor.source.isEmpty() ? image.rect() : descriptor.source.intersected(image.rect());
    if (target.isEmpty() || source.isEmpty()) return;

    painter.save();
    painter.setOpacity(painter.opacity() * descriptor.fade / 255.0);
    const QMargins c = descriptor.corner;
    if (c.isNull()) {
        DrawPart(painter, target, image, source, descriptor.xtiled, descriptor.ytiled);
        painter.restore();
        return;
    }
    // Nine parts: the corners keep their size, edges stretch in one direction, the middle in both.
    const int sx[4] = {source.left(), source.left() + c.left(), source.right() + 1 - c.right(),
                       source.right() + 1};
    // QRect::bottom() is the last row inside, hence the + 1: a source 16 high from 0 with corners
    // of 4 is cut at 0, 4, 12 and 16.
    const int sy[4] = {source.top(), source.top() + c.top(), source.bottom() + 1 - c.bottom(),
                       source.bottom() + 1};
    const int tx[4] = {target.left(), target.left() + c.left(), target.right() + 1 - c.right(),
                       target.right() + 1};
    const int ty[4] = {target.top(), target.top() + c.top(), target.bottom() + 1 - c.bottom(),
                       target.bottom() + 1};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (descriptor.hole && row == 1 && col == 1) continue;
            const QRect s(QPoint(sx[col], sy[row]), QPoint(sx[col + 1] - 1, sy[row + 1] - 1));
            const QRect t(QPoint(tx[col], ty[row]), QPoint(tx[col + 1] - 1, ty[row + 1] - 1));
            DrawPart(painter, t, image, s, false, false);
        }
    }
    painter.restore();
}

}  // namespace ui
