#include "app/LinkErrorNotifier.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>

LinkErrorSink LinkErrorNotifier::Sink() {
    // The pointer is only read on the window thread, inside the posted closure.
    QPointer<LinkErrorNotifier> self(this);
    return [self](const std::string& text, const std::string& caption) {
        // Runs on the link thread: hand the text to the window thread and return at once.
        const QString qtText = QString::fromStdString(text);
        const QString qtCaption = QString::fromStdString(caption);
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr) return;
        QMetaObject::invokeMethod(
            application,
            [self, qtText, qtCaption] {
                if (self) self->Show(qtText, qtCaption);
            },
            Qt::QueuedConnection);
    };
}

void LinkErrorNotifier::Show(const QString& text, const QString& caption) {
    if (boxOpen) return;
    boxOpen = true;
    ++boxesShown;
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("LinkErrorBox"));
    box.exec();
    boxOpen = false;
}
