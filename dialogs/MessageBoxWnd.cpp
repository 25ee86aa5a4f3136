/*
 * Each setter stores its value and also applies it to the controls, so that OnSkinBuilt can replay
 * the stored values once the skin's controls exist.
 */
#include "dialogs/MessageBoxWnd.h"

#include "ui/Control.h"
#include "ui/PaintManager.h"

MessageBoxWnd::MessageBoxWnd(int32_t& result) : DialogWnd(QStringLiteral("MessageBox.xml"), result) {}

void MessageBoxWnd::SetMessage(int code, const QString& text) {
    // The flag marks that a message was given, so code 0 or an empty text still counts as one.
    hasMessage = true;
    messageCode = code;
    messageText = text;
    SetTextOf(QStringLiteral("Edit_ErrorCode"), QString::number(code));
    SetTextOf(QStringLiteral("Edit_HelpShow"), text);
}

void MessageBoxWnd::SetQuestion(bool asks) {
    question = asks;
    if (ui::Control* cancel = GetPaintManager().FindControl(QStringLiteral("MessageBoxCancelBtn"))) {
        cancel->SetVisible(asks);
    }
}

void MessageBoxWnd::SetDiscardChoice(bool offered) {
    discard = offered;
    if (ui::Control* button = GetPaintManager().FindControl(QStringLiteral("MessageBoxDiscardBtn"))) {
        button->SetVisible(offered);
    }
}

void MessageBoxWnd::OnSkinBuilt() {
    // A message given before the window existed is shown now.
    if (hasMessage) SetMessage(messageCode, messageText);
    // Runs even with the default false, which hides the button whatever the skin says.
    SetQuestion(question);
    SetDiscardChoice(discard);
}
