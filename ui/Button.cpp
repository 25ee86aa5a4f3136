#include "ui/Button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "ui/AttributeValues.h"
#include "ui/ThreadCheck.h"

namespace ui {

Button::Button() {
    SetTextAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
}

void Button::SetNormalImage(const QString& descriptor) {
    UI_CHECK_WINDOW_THREAD();
    normalImage = descriptor;
    update();
}

void Button::SetHotImage(const QString& descriptor) {
    UI_CHECK_WINDOW_THREAD();
    hotImage = descriptor;
    update();
}

void Button::SetPushedImage(const QString& descriptor) {
    UI_CHECK_WINDOW_THREAD();
    pushedImage = descriptor;
    update();
}

void Button::SetDisabledImage(const QString& descriptor) {
    UI_CHECK_WINDOW_THREAD();
    disabledImage = descriptor;
    update();
}

void Button::Activate() {
    if (!IsEnabled()) return;
    Notify(QStringLiteral("click"));
}

void Button::SetAttribute(const QString& attribute, const QString& value) {
    using namespace AttributeValues;
    if (attribute == "normalimage") {
        SetNormalImage(value);
    } else if (attribute == "hotimage") {
        SetHotImage(value);
    } else if (attribute == "pushedimage") {
        SetPushedImage(value);
    } else if (attribute == "focusedimage") {
        focusedImage = value;
    } else if (attribute == "disabledimage") {
        SetDisabledImage(value);
    } else if (attribute == "hottextcolor") {
        hotTextColor = ParseColor(value);
    } else if (attribute == "pushedtextcolor") {
        pushedTextColor = ParseColor(value);
    } else if (attribute == "hotbkcolor") {
        hotBkColor = ParseColor(value);
    } else {
        Label::SetAttribute(attribute, value);
    }
}

void Button::PaintStatusImage(QPainter& painter) {
    if (!IsEnabled()) {
        if (DrawImage(painter, disabledImage)) return;
        if (DrawImage(painter, normalImage)) {
            // Without a disabled image the normal one is shown greyed.
            painter.fillRect(rect(), QColor(255, 255, 255, 110));
        }
        return;
    }
    if (pushed && DrawImage(painter, pushedImage)) return;
    if ((hot || pushed) && hotBkColor.isValid()) painter.fillRect(rect(), hotBkColor);
    if ((hot || pushed) && DrawImage(painter, hotImage)) return;
    if (hasFocus() && DrawImage(painter, focusedImage)) return;
    DrawImage(painter, normalImage);
}

void Button::PaintText(QPainter& painter) {
    QColor color = GetTextColor();
    if (!IsEnabled()) {
        color = GetDisabledTextColor();
    } else if (pushed && pushedTextColor.isValid()) {
        color = pushedTextColor;
    } else if (hot && hotTextColor.isValid()) {
        color = hotTextColor;
    }
    DrawTextIn(painter, GetText(), color);
}

void Button::enterEvent(QEnterEvent*) {
    hot = true;
    update();
}

void Button::leaveEvent(QEvent*) {
    hot = false;
    update();
}

void Button::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pushed = true;
    update();
}

void Button::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const bool wasPushed = pushed;
    pushed = false;
    update();
    // The click may close the window or remove this control; nothing of this is touched afterwards.
    if (wasPushed && rect().contains(event->position().toPoint())) Activate();
}

void Button::mouseDoubleClickEvent(QMouseEvent* event) {
    // A fast second click is a click of its own.
    mousePressEvent(event);
}

}  // namespace ui
