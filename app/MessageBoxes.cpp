/*
 * Creates and runs modal dialogs, and builds the message boxes on top of that: ShowMessageBox
 * looks up the language text, ShowMessageText sets up the box, and OpenModalChild shows it and
 * waits. The answer travels through the context's messageBoxResult.
 */
#include "app/MessageBoxes.h"

#include "app/ApplicationContext.h"
#include "app/MainFrameWnd.h"
#include "app/MainWindowControls.h"
#include "devicedata/TextIds.h"
#include "dialogs/MessageBoxWnd.h"
#include "ui/WindowMessages.h"

int OpenModalChild(ui::WindowBase* dialog, QWidget* parent, const QString& windowName) {
    // Set before the window exists, so that callers can create the dialog with new and never
    // delete it.
    dialog->SetDeleteOnFinalMessage(true);
    dialog->Create(parent, windowName, ui::WindowStyle::kDialog, 0, 0, 0, 350, 500);
    dialog->CenterWindow();
    return dialog->ShowModal();
}

namespace {

// The messages that ask the user something; every other message only tells.
bool AsksQuestion(int code) {
    return code == TextId::ID_MSG_LINK_TYPE_CHANGE || code == TextId::ID_MSG_SWITCH_LANGUAGE ||
           code == TextId::ID_MSG_SAVE_CHANGES || code == TextId::ID_MSG_REMOVE_STATION ||
           code == TextId::ID_MSG_REMOVE_ALL_STATIONS;
}

}  // namespace

int ShowMessageText(ApplicationContext& context, int code, const QString& text) {
    auto* box = new MessageBoxWnd(context.messageBoxResult);
    box->SetMessage(code, text);
    box->SetQuestion(AsksQuestion(code));
    box->SetDiscardChoice(code == TextId::ID_MSG_SAVE_CHANGES);
    OpenModalChild(box, context.mainWindow, main_window::kMessageBoxWindow);
    // The box has deleted itself by now, so the answer is read from the context and box must not
    // be touched.
    return context.messageBoxResult;
}

int ShowMessageBox(ApplicationContext& context, int code) {
    return ShowMessageText(context, code, QString::fromStdString(context.languageTexts.Text(code)));
}
