/*
 * Keeps a bar's range and value and paints the filled share of it. The setters store numbers as
 * given, even outside the range, and ask for a repaint; the share is worked out and limited while
 * painting, so value, minimum and maximum may be set in any order. Attribute names not handled
 * here pass to Label.
 */
#include "ui/Progress.h"

#include <QPainter>

#include "ui/AttributeValues.h"
#include "ui/ControlAccessible.h"
#include "ui/ImagePainter.h"
#include "ui/PaintManager.h"
#include "ui/ThreadCheck.h"

namespace ui {

void Progress::SetValue(int newValue) {
    UI_CHECK_WINDOW_THREAD();
    value = newValue;
    AnnounceValueChange(this, value);
    update();
}

void Progress::SetMinValue(int newMinimum) {
    UI_CHECK_WINDOW_THREAD();
    minimum = newMinimum;
    update();
}

void Progress::SetMaxValue(int newMaximum) {
    UI_CHECK_WINDOW_THREAD();
    maximum = newMaximum;
    update();
}

void Progress::SetAttribute(const QString& attribute, const QString& text) {
    using namespace AttributeValues;
    if (attribute == "value") {
        SetValue(ParseInt(text));
    } else if (attribute == "min") {
        SetMinValue(ParseInt(text));
    } else if (attribute == "max") {
        SetMaxValue(ParseInt(text));
    } else if (attribute == "hor") {
        horizontal = ParseBool(text);
    } else if (attribute == "foreimage") {
        foreImage = text;
    } else if (attribute == "forecolor") {
        foreColor = ParseColor(text);
    } else {
        Label::SetAttribute(attribute, text);
    }
}

void Progress::PaintStatusImage(QPainter& painter) {
    const int span = maximum - minimum;
    // An empty or reversed range paints nothing, which also keeps the division below from dividing
    // by zero.
    if (span <= 0) return;
    // With minimum 0, maximum 200 and value 50 the part is 0.25, so a bar 120 pixels wide fills
    // 30.
    const double part = qBound(0.0, static_cast<double>(value - minimum) / span, 1.0);
    const QRect full = rect().marginsRemoved(GetBorderSize());
    QRect filled = full;
    if (horizontal) {
        filled.setWidth(static_cast<int>(full.width() * part));
    } else {
        // QRect::bottom() is the last row inside the rectangle; without the 1, a part of 0 would
        // still fill one row.
        filled.setTop(full.bottom() + 1 - static_cast<int>(full.height() * part));
    }
    if (filled.isEmpty()) return;
    painter.save();
    // The image is drawn over the full bar and cut by this clip, so a growing value uncovers it
    // instead of stretching it.
    painter.setClipRect(filled);
    if (!foreImage.isEmpty() && GetManager()) {
        const ImageDescriptor image = ImageDescriptor::Parse(foreImage);
        if (const QImage* file = GetManager()->GetImage(image.file, image.mask)) {
            ImagePainter::Draw(painter, full, image, *file);
            painter.restore();
            return;
        }
    }
    painter.fillRect(filled, foreColor);
    painter.restore();
}

}  // namespace ui
