/*
 * Wraps a QPlainTextEdit child that holds the text, the focus and the read-only state. Edits by
 * the user and text set by code both raise Qt's textChanged signal, so SetText and AppendText
 * raise the settingText flag around their calls and no "textchanged" goes out for them. Skin
 * attributes, colours and the enabled state are passed on to the editor.
 */
#include "ui/RichEdit.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "ui/AttributeValues.h"
#include "ui/ThreadCheck.h"

namespace ui {

RichEdit::RichEdit() : textEdit(new QPlainTextEdit(this)) {
    textEdit->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next control, as everywhere else in the window.
    textEdit->setTabChangesFocus(true);
    // The focus proxy below hands the focus to the editor, so its loss arrives as an event of the
    // editor and has to be caught by eventFilter.
    textEdit->installEventFilter(this);
    setFocusProxy(textEdit);
    // Needs textEdit to exist. Inside the constructor the call reaches this class's version, even
    // for a derived object.
    OnStateChanged();
    QObject::connect(textEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingText) Notify(QStringLiteral("textchanged"));
    });
}

QString RichEdit::GetText() const {
    return textEdit->toPlainText();
}

void RichEdit::SetText(const QString& value) {
    UI_CHECK_WINDOW_THREAD();
    // The signal arrives during the call below, so the flag must be up before it and down right
    // after it.
    settingText = true;
    textEdit->setPlainText(value);
    settingText = false;
    Control::SetText(value);
}

void RichEdit::AppendText(const QString& value) {
    UI_CHECK_WINDOW_THREAD();
    settingText = true;
    textEdit->appendPlainText(value);
    settingText = false;
    textEdit->verticalScrollBar()->setValue(textEdit->verticalScrollBar()->maximum());
}

bool RichEdit::IsReadOnly() const {
    return textEdit->isReadOnly();
}

void RichEdit::SetReadOnly(bool value) {
    UI_CHECK_WINDOW_THREAD();
    textEdit->setReadOnly(value);
}

void RichEdit::SetWordWrap(bool value) {
    UI_CHECK_WINDOW_THREAD();
    textEdit->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void RichEdit::SetPos(const QRect& rect) {
    Control::SetPos(rect);
    // The editor's geometry is relative to this widget, so it starts from the widget's own rect()
    // and not from the parameter of the same name.
    textEdit->setGeometry(this->rect().marginsRemoved(GetBorderSize()).marginsRemoved(GetTextPadding()));
}

void RichEdit::SetAttribute(const QString& attribute, const QString& value) {
    using namespace AttributeValues;
    if (attribute == "readonly") {
        SetReadOnly(ParseBool(value));
    } else if (attribute == "wordwrap") {
        SetWordWrap(ParseBool(value));
    } else if (attribute == "multiline" || attribute == "vscrollbar" || attribute == "autovscroll") {
        // Always multi-line with a scroll bar when needed.
    } else {
        Control::SetAttribute(attribute, value);
    }
}

void RichEdit::OnStateChanged() {
    QPalette palette = textEdit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, GetTextColor());
    textEdit->setPalette(palette);
    textEdit->setEnabled(IsEnabled());
}

bool RichEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textEdit && event->type() == QEvent::FocusOut) Notify(QStringLiteral("killfocus"));
    return Control::eventFilter(watched, event);
}

}  // namespace ui
