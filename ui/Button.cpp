/*
 * Turns mouse, keyboard and shortcut input into one call of Activate(), which runs the hook or
 * raises the click notification. Mouse events keep the hot and pushed flags, and the painting
 * methods read these together with the enabled and focus state to choose image and colour.
 * Anything that is not specific to a button, such as unknown attributes and the basic size
 * estimate, is passed to Label.
 */
#include "ui/Button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <algorithm>

#include "ui/AttributeValues.h"
#include "ui/ThreadCheck.h"

namespace ui {

Button::Button() {
    SetTextAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    SetShowMnemonic(true);
}

void Button::SetText(const QString& value) {
    Label::SetText(value);
    // A longer caption may need a wider button.
    NeedParentUpdate();
    // A caption such as "&Save" yields Alt+S. The shortcut object is created once and then only
    // given a new key; a caption without a mnemonic deletes it, so the old key stops working.
    const QKeySequence key = QKeySequence::mnemonic(value);
    if (key.isEmpty()) {
        delete mnemonic;
        mnemonic = nullptr;
        return;
    }
    if (mnemonic == nullptr) {
        mnemonic = new QShortcut(this);
        mnemonic->setContext(Qt::WindowShortcut);
        QObject::connect(mnemonic, &QShortcut::activated, this, [this] {
            // The shortcut listens across the whole window, so visibility is checked again when it
            // fires.
            if (isVisible()) Activate();
        });
    }
    mnemonic->setKey(key);
}

void Button::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    // The keypad modifier is let through because the Enter key of the number pad carries it. Other
    // modifiers leave the key to the parent widget.
    if (!press || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        event->ignore();
        return;
    }
    // Repeats of a held key are consumed without effect, so holding Space activates the button
    // once.
    if (!event->isAutoRepeat()) Activate();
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

// The enabled check stands here because the mouse, key and shortcut paths all end in this method.
// It is virtual, so a subclass that overrides it changes all three at once.
void Button::Activate() {
    if (!IsEnabled()) return;
    if (activationHook) {
        activationHook();
        return;
    }
    Notify(QStringLiteral("click"));
}

// A caption 40 wide asks for 40 + 2 * 8 = 56. No caption gives 0 rather than a bare margin, so a
// button with only an image is not widened by it.
int Button::CaptionWidth() const {
    constexpr int kCaptionMargin = 8;
    const int caption = Label::CaptionWidth();
    return caption > 0 ? caption + 2 * kCaptionMargin : 0;
}

QSize Button::EstimateSize(const QSize& available) const {
    QSize size = Label::EstimateSize(available);
    // A width of 0 is left alone because the container layout reads it as "take the available
    // width"; raising it to the caption width would turn a stretching button into a fixed one.
    if (size.width() > 0) size.setWidth(std::max(size.width(), CaptionWidth()));
    return size;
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
    // DrawImage tells whether it drew something, so each state falls through to the next when its
    // image is missing. A pushed button without a pushed image shows the hot one, then the focused
    // one, then the normal one. The hot background is filled before the hot image so that it lies
    // beneath it.
    if (pushed && DrawImage(painter, pushedImage)) return;
    if ((hot || pushed) && hotBkColor.isValid()) painter.fillRect(rect(), hotBkColor);
    if ((hot || pushed) && DrawImage(painter, hotImage)) return;
    if (hasFocus() && DrawImage(painter, focusedImage)) return;
    DrawImage(painter, normalImage);
}

// A colour that was never set is invalid and is skipped: a pushed button without its own colour
// uses the hot colour while the mouse is over it, otherwise the plain text colour.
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
    // The flag is copied before it is reset, since Activate() must run last. Releasing outside the
    // button clears the pushed look without a click.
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
