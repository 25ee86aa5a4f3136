/*
 * Sends real key events to the main window and checks their effect: a recorded quit code, an
 * opened menu window or an answered message box. Each key is held back until the window that is to
 * get it is active. Menus and boxes are looked up by window name while the event loop runs.
 */
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/MessageBoxes.h"
#include "ui/MenuWnd.h"

namespace {

using MainWindowKeys = MainWindowFixture;

TEST_F(MainWindowKeys, CtrlQExitsLikeTheExitButton) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quitCodes, std::vector<int>{0});
}

TEST_F(MainWindowKeys, ShortcutOfADisabledCommandDoesNothing) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The shortcut has to follow its button's state: the key that leaves code 0 in the test above
    // must leave nothing here.
    Find("ExitApp")->SetEnabled(false);
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(quitCodes.empty());
}

TEST_F(MainWindowKeys, AltSpaceAndTheTitleMenuButtonOpenTheSystemMenu) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Space, Qt::AltModifier);
    ASSERT_TRUE(ProcessEventsUntil([] { return FindOpenWindow("Menu") != nullptr; }));
    ui::WindowBase* menu = FindOpenWindow("Menu");
    ASSERT_NE(menu->GetPaintManager().FindControl("SelectEnglish"), nullptr);
    // Esc closes it again, choosing nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(ProcessEventsUntil([] { return FindOpenWindow("Menu") == nullptr; }));

    ClickControl(Find("sysmenubtn"));
    ASSERT_TRUE(ProcessEventsUntil([] { return FindOpenWindow("Menu") != nullptr; }));
    FindOpenWindow("Menu")->Close(ui::MenuWnd::kCloseValue);
    EXPECT_TRUE(quitCodes.empty());
}

TEST_F(MainWindowKeys, EscAnswersAMessageBoxWithCancel) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    // ShowMessageBox returns the answer, so the Esc has to come from a timer that fires during
    // that call. While the box is absent or not yet active a tick just returns, and the next one
    // looks again 10 ms later.
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        ui::WindowBase* box = FindOpenWindow(QStringLiteral("MessageBox"));
        if (box == nullptr || !box->isActiveWindow()) return;
        poll->stop();
        poll->deleteLater();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Escape);
    });
    poll->start();
    EXPECT_EQ(ShowMessageBox(context, 22), 3);
    EXPECT_EQ(context.messageBoxResult, 3);
}

}  // namespace
