/*
 * Wraps a QLineEdit child that holds the text and does the editing, while the control around it
 * supplies colours, alignment, border and padding. Setters pass their values to the child, and its
 * signals and focus events come back as named notifications. SetText and the textChanged handler
 * share settingText, which keeps the program's own changes from being reported.
 */
#include "ui/Edit.h"

#include <QEvent>
#include <QIntValidator>
#include <QLineEdit>

#include "ui/AttributeValues.h"
#include "ui/ThreadCheck.h"

namespace ui {

Edit::Edit() : lineEdit(new QLineEdit(this)) {
    lineEdit->setFrame(false);
    lineEdit->installEventFilter(this);
    // Focus given to the control lands on the line edit, which is why focus changes are watched
    // through the event filter.
    setFocusProxy(lineEdit);
    OnStateChanged();
    // Every change but the program's own SetText is the user's, typed or put in by an assistive tool.
    QObject::connect(lineEdit, &QLineEdit::textChanged, this, [this] {
        if (!settingText) Notify(QStringLiteral("textchanged"));
    });
    QObject::connect(lineEdit, &QLineEdit::returnPressed, this, [this] { Notify(QStringLiteral("return")); });
}

QString Edit::GetText() const {
    return lineEdit->text();
}

void Edit::SetText(const QString& value) {
    UI_CHECK_WINDOW_THREAD();
    settingText = true;
    // setText emits textChanged before it returns, so the flag only has to be up during this call.
    lineEdit->setText(value);
    settingText = false;
    lineEdit->setCursorPosition(0);
    Control::SetText(value);
}

bool Edit::IsReadOnly() const {
    return lineEdit->isReadOnly();
}

void Edit::SetReadOnly(bool value) {
    UI_CHECK_WINDOW_THREAD();
    lineEdit->setReadOnly(value);
}

void Edit::SetPasswordMode(bool value) {
    UI_CHECK_WINDOW_THREAD();
    lineEdit->setEchoMode(value ? QLineEdit::Password : QLineEdit::Normal);
}

void Edit::SetMaxChar(int value) {
    UI_CHECK_WINDOW_THREAD();
    lineEdit->setMaxLength(value);
}

void Edit::SetNumberOnly(bool value) {
    UI_CHECK_WINDOW_THREAD();
    lineEdit->setValidator(value ? new QIntValidator(0, 2147483647, lineEdit) : nullptr);
}

void Edit::SetSel(int start, int end) {
    UI_CHECK_WINDOW_THREAD();
    // A negative end means the end of the text: (0, -1) on "hello" selects 5 characters from
    // position 0.
    if (end < 0) end = static_cast<int>(lineEdit->text().size());
    lineEdit->setSelection(start, end - start);
}

void Edit::SetPos(const QRect& rect) {
    Control::SetPos(rect);
    const QMargins border = GetBorderSize();
    // The child is placed in the control's own coordinates. A 100x24 control with border 1 and
    // padding 4 on all sides leaves 90x14 at (5, 5).
    lineEdit->setGeometry(this->rect().marginsRemoved(border).marginsRemoved(GetTextPadding()));
}

void Edit::SetAttribute(const QString& attribute, const QString& value) {
    using namespace AttributeValues;
    if (attribute == "readonly") {
        SetReadOnly(ParseBool(value));
    } else if (attribute == "password") {
        SetPasswordMode(ParseBool(value));
    } else if (attribute == "maxchar") {
        SetMaxChar(ParseInt(value, 32767));
    } else if (attribute == "numberonly") {
        SetNumberOnly(ParseBool(value));
    } else {
        Control::SetAttribute(attribute, value);
    }
}

void Edit::OnStateChanged() {
    QPalette palette = lineEdit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, GetTextColor());
    // Must follow the line above, which sets the text colour for all states and would overwrite
    // the disabled one.
    palette.setColor(QPalette::Disabled, QPalette::Text, GetDisabledTextColor());
    lineEdit->setPalette(palette);
    lineEdit->setAlignment(GetTextAlignment());
    lineEdit->setEnabled(IsEnabled());
}

bool Edit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit && event->type() == QEvent::FocusOut) Notify(QStringLiteral("killfocus"));
    if (watched == lineEdit && event->type() == QEvent::FocusIn) Notify(QStringLiteral("setfocus"));
    return Control::eventFilter(watched, event);
}

}  // namespace ui
