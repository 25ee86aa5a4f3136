/*
 * A menu item is a button whose text starts to the right of a strip kept free for the tick. The
 * checked state changes through SetChecked, also when a skin sets it, and is painted over the
 * button's own status image; an item with empty text is drawn as a separator line instead.
 */
#include "ui/MenuElement.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/AttributeValues.h"
#include "ui/ControlAccessible.h"
#include "ui/ThreadCheck.h"

namespace ui {

namespace {
constexpr int kMarkWidth = 26;
}

MenuElement::MenuElement() {
    SetTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Text starts at 26 + 4 = 30, clear of the tick, which ends at about 19.
    SetTextPadding(QMargins(kMarkWidth + 4, 0, 8, 0));
    SetFixedHeight(28);
    SetAttribute(QStringLiteral("hotbkcolor"), QStringLiteral("#FFD7E8FA"));
}

void MenuElement::SetChecked(bool value) {
    UI_CHECK_WINDOW_THREAD();
    checked = value;
    QAccessible::State changed;
    // The flag names which state changed, not its new value, so it is set when the tick goes away
    // too.
    changed.checked = true;
    AnnounceStateChange(this, changed);
    update();
}

void MenuElement::SetAttribute(const QString& attribute, const QString& value) {
    if (attribute == "checked") {
        SetChecked(AttributeValues::ParseBool(value));
    } else {
        Button::SetAttribute(attribute, value);
    }
}

void MenuElement::PaintStatusImage(QPainter& painter) {
    // Returning here also keeps hover and pressed looks off a separator.
    if (GetText().isEmpty()) {
        // An item without text separates groups of items.
        painter.fillRect(QRect(8, height() / 2, width() - 16, 1), QColor(0xC8, 0xCE, 0xD8));
        return;
    }
    Button::PaintStatusImage(painter);
    if (!checked) return;
    // A drawn tick keeps menus independent of image files.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0x1F, 0x5F, 0xA8), 2.2);
    painter.setPen(pen);
    const int cy = height() / 2;
    QPainterPath tick;
    tick.moveTo(8, cy);
    tick.lineTo(12, cy + 4);
    tick.lineTo(19, cy - 5);
    painter.drawPath(tick);
    painter.restore();
}

}  // namespace ui
