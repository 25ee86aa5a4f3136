#pragma once

#include "ui/Control.h"

class QPlainTextEdit;

namespace ui {

// A multi-line text box for longer texts (help texts, reports). Raises "textchanged" on user edits
// and "killfocus" when it loses the focus.
class RichEdit : public Control {
public:
    RichEdit();

    QString GetClass() const override { return QStringLiteral("RichEditUI"); }

    QString GetText() const override;
    void SetText(const QString& value) override;
    // Adds a line at the end and scrolls to it.
    void AppendText(const QString& value);
    bool IsReadOnly() const;
    void SetReadOnly(bool value);
    void SetWordWrap(bool value);
    QPlainTextEdit* TextEdit() const { return textEdit; }

    void SetPos(const QRect& rect) override;
    void SetAttribute(const QString& attribute, const QString& value) override;

protected:
    void OnStateChanged() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* textEdit;
    bool settingText = false;
};

}  // namespace ui
