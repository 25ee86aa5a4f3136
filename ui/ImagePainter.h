#pragma once

#include <QImage>
#include <QPainter>

#include "ui/ImageDescriptor.h"

namespace ui {

// Draws a described image into a control's rectangle: the source part, placed at dest (relative to
// the control), stretched with unstretched corners, tiled when asked, at the fade opacity.
class ImagePainter {
public:
    static void Draw(QPainter& painter, const QRect& controlRect, const ImageDescriptor& descriptor,
                     const QImage& image);

    // The rectangle in control coordinates that the image covers.
    static QRect TargetRect(const QRect& controlRect, const ImageDescriptor& descriptor);

private:
    static void DrawPart(QPainter& painter, const QRect& target, const QImage& image, const QRect& source,
                         bool xtiled, bool ytiled);
};

}  // namespace ui
