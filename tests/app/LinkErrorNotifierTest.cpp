/*
 * Reports link errors through a notifier's sink and checks what appears on the window thread.
 * BoxCloser polls for the modal box, since the box blocks normal flow until something accepts it.
 * One test reports from another thread, the other after the notifier is gone.
 */
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTimer>
#include <thread>

#include "TestApplication.h"
#include "app/LinkErrorNotifier.h"

namespace {
// Closes the first open message box it finds and records what it said.
struct BoxCloser {
    QString title;
    QString text;
    void Arm() {
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // No box yet: the timer keeps polling.
            if (box == nullptr) return;
            title = box->windowTitle();
            text = box->text();
            poll->stop();
            poll->deleteLater();
            box->accept();
        });
        poll->start();
    }
};
}  // namespace

TEST(LinkErrorNotifier, ReportFromALinkThreadBecomesOneMessageBoxOnTheWindowThread) {
    TestApplication();
    LinkErrorNotifier notifier;
    BoxCloser closer;
    closer.Arm();
    // Three reports in a row, as three answers from an impossible station would give.
    std::thread link([sink = notifier.Sink()] {
        for (int i = 0; i < 3; ++i) sink("ERR_MACADDR", "Err");
    });
    // Joining first means that all three reports are made before this thread handles its events.
    link.join();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !closer.text.isEmpty(); }));
    Settle();
    EXPECT_EQ(closer.title, "Err");
    EXPECT_EQ(closer.text, "ERR_MACADDR");
    EXPECT_EQ(notifier.BoxesShown(), 1) << "reports that arrive while the box is open are not stacked";
}

TEST(LinkErrorNotifier, SinkThatOutlivesTheNotifierShowsNothing) {
    TestApplication();
    LinkErrorSink sink;
    {
        LinkErrorNotifier notifier;
        sink = notifier.Sink();
    }
    // The sink is a copy that outlives its notifier, so calling it must have no effect.
    sink("ERR_MACADDR", "Err");
    Settle();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
