#pragma once

#include <cstdint>
#include <functional>

#include "ui/Notification.h"
#include "ui/WindowBase.h"

// What every dialog of the application shares: a skin built without creation callback, the window as
// notifier, its close button found on creation, dragging by the caption, sizing edges, maximise and
// restore swapping "maxbtn" and "restorebtn", and Alt+F4 closing only this dialog, as Esc (its Cancel)
// does.
// The answer buttons write 1 (closed), 2 (OK), 3 (Cancel) or 4 (Don't save) into the result the caller
// gave.
class DialogWnd : public ui::WindowBase, public ui::NotifyReceiver {
public:
    static constexpr int32_t kResultClosed = 1;
    static constexpr int32_t kResultOk = 2;
    static constexpr int32_t kResultCancel = 3;
    static constexpr int32_t kResultDiscard = 4;

    DialogWnd(QString skinFile, int32_t& result, QString closeButtonName = QStringLiteral("close_praph_btn"));

    void Notify(ui::Notification& msg) override;
    // What the system close command (Alt+F4) does instead of the dialog's own Cancel.
    void SetQuitRequest(std::function<void()> request) { closeRequest = std::move(request); }

protected:
    // Esc answers Cancel.
    bool OnEscape() override;
    qintptr HandleMessage(quint32 message, quintptr wParam, qintptr lParam) override;
    // Runs once the skin is built.
    virtual void OnSkinBuilt() {}
    // Sets a control's text when the skin has it.
    void SetTextOf(const QString& name, const QString& text);
    ui::Control* CloseButton() const { return closeButton; }
    // Leaves the answer in the caller's result and closes the window.
    void CloseWithResult(int32_t answer);

private:
    QString skinFile;
    QString closeButtonName;
    int32_t& result;
    ui::Control* closeButton = nullptr;
    std::function<void()> closeRequest;
};
