#pragma once

#include "ui/Control.h"

class QLineEdit;

namespace ui {

// A one-line text box (a QLineEdit inside the control's own background and border). Raises
// "textchanged" on user edits, "return" on Enter and "killfocus" when it loses the focus.
class Edit : public Control {
public:
    Edit();

    QString GetClass() const override { return QStringLiteral("EditUI"); }

    QString GetText() const override;
    void SetText(const QString& value) override;
    bool IsReadOnly() const;
    void SetReadOnly(bool value);
    void SetPasswordMode(bool value);
    void SetMaxChar(int value);
    void SetNumberOnly(bool value);
    void SetSel(int start, int end);
    QLineEdit* LineEdit() const { return lineEdit; }

    void SetPos(const QRect& rect) override;
    void SetAttribute(const QString& attribute, const QString& value) override;

protected:
    void OnStateChanged() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* lineEdit;
    bool settingText = false;
};

}  // namespace ui
