#pragma once

#include <QString>

class ApplicationContext;
class QWidget;

namespace ui {
class WindowBase;
}

// Opens a dialog the way every command handler does: a child of the parent window under the given
// window name, 350 x 500 until its skin sizes it, centred, shown modally; returns its result once it
// has closed. The dialog deletes itself afterwards.
int OpenModalChild(ui::WindowBase* dialog, QWidget* parent, const QString& windowName);

// Message box N: the modal message box with code N and language text N. Returns the answer that it
// also leaves in the context (1 closed, 2 OK, 3 Cancel or Esc, 4 Don't save: offered only by the
// "Save changes?" question).
int ShowMessageBox(ApplicationContext& context, int code);

// A message box with a text of its own (problems found before the language texts exist).
int ShowMessageText(ApplicationContext& context, int code, const QString& text);
