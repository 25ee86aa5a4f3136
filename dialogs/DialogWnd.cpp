#include "dialogs/DialogWnd.h"

#include "ui/Control.h"
#include "ui/WindowMessages.h"

DialogWnd::DialogWnd(QString skinFile, int32_t& result, QString closeButtonName)
    : skinFile(std::move(skinFile)), closeButtonName(std::move(closeButtonName)), result(result) {}

qintptr DialogWnd::HandleMessage(quint32 message, quintptr wParam, qintptr lParam) {
    if (message == ui::Msg::kCreate) {
        // The native window has no caption of its own: the skin draws the whole face.
        SetStyle((GetStyle() & ~ui::WindowStyle::kCaption) | ui::WindowStyle::kClipSiblings |
                 ui::WindowStyle::kClipChildren);
        BuildSkin(skinFile, nullptr, this);
        closeButton = GetPaintManager().FindControl(closeButtonName);
        OnSkinBuilt();
        return 0;
    }
    if (message == ui::Msg::kSysCommand && (wParam & 0xFFF0) == ui::SysCommand::kClose) {
        // Alt+F4 or the window system's close closes this dialog only, as its Cancel would; quitting is
        // the main window's to ask about.
        if (closeRequest) {
            closeRequest();
        } else {
            OnEscape();
        }
        return 0;
    }
    return WindowBase::HandleMessage(message, wParam, lParam);
}

void DialogWnd::Notify(ui::Notification& msg) {
    if (msg.type != QLatin1String("click") || msg.sender == nullptr) return;
    int32_t answer = 0;
    if (msg.sender == closeButton) {
        answer = kResultClosed;
    } else if (msg.sender->GetName() == QLatin1String("MessageBoxOKBtn")) {
        answer = kResultOk;
    } else if (msg.sender->GetName() == QLatin1String("MessageBoxCancelBtn")) {
        answer = kResultCancel;
    } else if (msg.sender->GetName() == QLatin1String("MessageBoxDiscardBtn")) {
        answer = kResultDiscard;
    }
    if (answer == 0) return;
    CloseWithResult(answer);
}

void DialogWnd::CloseWithResult(int32_t answer) {
    result = answer;
    Close(answer);
}

bool DialogWnd::OnEscape() {
    result = kResultCancel;
    Close(kResultCancel);
    return true;
}

void DialogWnd::SetTextOf(const QString& name, const QString& text) {
    if (ui::Control* control = GetPaintManager().FindControl(name)) control->SetText(text);
}
