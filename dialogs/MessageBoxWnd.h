#pragma once

#include "dialogs/DialogWnd.h"

// The message box: a numbered message (its code and its text). A question offers OK and Cancel; a
// notice only OK, so there is no choice where there is nothing to choose. A question about unsaved work
// also offers "Don't save" between them, so that Cancel (and Esc) can mean "back, nothing lost". OK
// holds the focus.
class MessageBoxWnd : public DialogWnd {
public:
    explicit MessageBoxWnd(int32_t& result);

    QString GetWindowClassName() const override { return QStringLiteral("UIMessageBoxWnd"); }
    // Shows code as "%d" in "Edit_ErrorCode" and the text in "Edit_HelpShow", each when present.
    void SetMessage(int code, const QString& text);
    // A question keeps "MessageBoxCancelBtn"; a notice (the default) hides it.
    void SetQuestion(bool asks);
    // Shows "MessageBoxDiscardBtn" (answer 4); hidden by default.
    void SetDiscardChoice(bool offered);

protected:
    void OnSkinBuilt() override;

private:
    bool hasMessage = false;
    int messageCode = 0;
    QString messageText;
    bool question = false;
    bool discard = false;
};
