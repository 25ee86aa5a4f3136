/*
 * Compares the calling thread with the application object's thread and ends the process on a
 * mismatch.
 */
#include "ui/ThreadCheck.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

namespace ui {

bool IsWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no thread to compare with, so the check passes.
    return app == nullptr || QThread::currentThread() == app->thread();
}

void CheckWindowThread(const char* where) {
    if (!IsWindowThread()) qFatal("control changed outside the window thread in %s", where);
}

}  // namespace ui
