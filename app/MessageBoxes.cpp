#include "app/MessageBoxes.h"

#include "app/ApplicationContext.h"
#include "app/MainFrameWnd.h"
#include "app/MainWindowControls.h"
#include "dialogs/MessageBoxWnd.h"
#include "ui/WindowMessages.h"

int OpenModalChild(ui::WindowBase* dialog, QWidget* parent, const QString& windowName) {
    dialog->SetDeleteOnFinalMessage(true);
    dialog->Create(parent, windowName, ui::WindowStyle::kDialog, 0, 0, 0, 350, 500);
    dialog->CenterWindow();
    return dialog->ShowModal();
}

int ShowMessageText(ApplicationContext& context, int code, const QString& text) {
    auto* box = new MessageBoxWnd(context.messageBoxResult);
    box->SetMessage(code, text);
    OpenModalChild(box, context.mainWindow, main_window::kMessageBoxWindow);
    return context.messageBoxResult;
}

int ShowMessageBox(ApplicationContext& context, int code) {
    return ShowMessageText(context, code, QString::fromStdString(context.languageTexts.Text(code)));
}
