/*
 * Runs a window through its life by messages: creation, hit testing, maximising, modal running,
 * closing, timers and fonts. The fixture creates the window from an inline skin before each test,
 * and the test window logs each message before handling it. Most results can be read at once after
 * SendMessage; the final message and the timers need the event loop.
 */
#include <gtest/gtest.h>

#include <QScreen>
#include <QTimer>

#include "TestApplication.h"
#include "ui/Button.h"
#include "ui/Container.h"
#include "ui/Label.h"
#include "ui/WindowBase.h"
#include "ui/WindowMessages.h"

namespace {

constexpr const char* kSkin =
    R"(<Window size="500,300" caption="0,0,0,36" sizebox="4,4,4,4" roundcorner="6,6">
  <VerticalLayout>
    <HorizontalLayout name="title" height="36">
      <Label name="caption" width="200"/><Text name="text" width="60"/><Control/>
      <Button name="maxbtn" width="30"/><Button name="restorebtn" width="30" visible="false"/>
    </HorizontalLayout>
    <Label name="body"/>
  </VerticalLayout></Window>)";

class TestWindow : public ui::WindowBase {
public:
    std::vector<quint32> messages;
    int finalMessages = 0;

protected:
    qintptr HandleMessage(quint32 message, quintptr wParam, qintptr lParam) override {
        // Logged before anything is handled, so the creation message is in the list as well, and
        // first.
        messages.push_back(message);
        if (message == ui::Msg::kCreate) {
            BuildSkin(kSkin, nullptr, nullptr);
            return 0;
        }
        return WindowBase::HandleMessage(message, wParam, lParam);
    }
    // Only counts. The window is a member of the fixture, so deleting it here would destroy it
    // twice.
    void OnFinalMessage() override { ++finalMessages; }
};

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        // The 1000 by 600 passed here differs from the skin's 500 by 300 on purpose: the size test
        // can then tell which of the two wins.
        window.Create(nullptr, "probe", ui::WindowStyle::kOverlappedWindow, 0, 0, 0, 1000, 600);
    }
    qintptr Hit(int x, int y) { return window.SendMessage(ui::Msg::kNcHitTest, 0, ui::PackPoint(x, y)); }
    // Members are constructed before SetUp runs, so the call there would come too late for the
    // window below.
    QApplication& app = TestApplication();  // before any widget member
    TestWindow window;
};

TEST_F(Windows, CreateBuildsTheSkinAndTakesItsSize) {
    EXPECT_EQ(window.messages.front(), ui::Msg::kCreate);
    EXPECT_EQ(window.size(), QSize(500, 300));
    EXPECT_EQ(window.objectName(), "probe");
    EXPECT_NE(window.GetPaintManager().FindControl("body"), nullptr);
}

TEST_F(Windows, HitTestFindsEdgesCaptionAndClient) {
    struct Case {
        int x, y;
        qintptr hit;
    };
    // With a window of 500 by 300 and edges of 4, the point 498,298 lies in both the right and the
    // bottom edge. In the title row the label ends at 200 and the text at 260; the hidden restore
    // button takes no room, so maxbtn fills 470 to 500. That puts 480 on the button, 230 on the
    // text and 400 on the empty filler.
    const Case cases[] = {
        {1, 1, ui::HitTest::kTopLeft},    {498, 298, ui::HitTest::kBottomRight},
        {250, 1, ui::HitTest::kTop},      {1, 150, ui::HitTest::kLeft},
        {100, 20, ui::HitTest::kCaption}, {400, 20, ui::HitTest::kCaption},
        {480, 20, ui::HitTest::kClient},   // over a button
        {230, 20, ui::HitTest::kCaption},  // over text: dialogs drag there too
        {250, 150, ui::HitTest::kClient},
    };
    for (const Case& c : cases) EXPECT_EQ(Hit(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(Windows, MaximiseAndRestoreSwapTheTitleButtons) {
    window.ShowWindow(true);
    auto* maxButton = window.GetPaintManager().FindControl("maxbtn");
    auto* restoreButton = window.GetPaintManager().FindControl("restorebtn");
    // Taken after showing and before maximising, as the geometry that restoring must bring back.
    const QRect normal = window.geometry();
    window.SendMessage(ui::Msg::kSysCommand, ui::SysCommand::kMaximize);
    EXPECT_TRUE(window.IsZoomed());
    EXPECT_EQ(window.geometry(), window.screen()->availableGeometry());
    EXPECT_FALSE(maxButton->IsVisible());
    EXPECT_TRUE(restoreButton->IsVisible());
    EXPECT_EQ(Hit(1, 1), ui::HitTest::kClient);  // no sizing edges while maximised
    window.SendMessage(ui::Msg::kSysCommand, ui::SysCommand::kRestore);
    EXPECT_FALSE(window.IsZoomed());
    EXPECT_EQ(window.geometry(), normal);
    EXPECT_TRUE(maxButton->IsVisible());
    EXPECT_FALSE(restoreButton->IsVisible());
}

TEST_F(Windows, ShowModalReturnsTheResultAfterTheWindowCloses) {
    window.CenterWindow();
    // Queued before ShowModal blocks, so it fires inside the modal event loop and ends it with the
    // result 3.
    QTimer::singleShot(0, &window, [this] { window.Close(3); });
    EXPECT_EQ(window.ShowModal(), 3);
    EXPECT_TRUE(window.IsDestroyed());
    EXPECT_FALSE(window.isVisible());
    EXPECT_NE(std::find(window.messages.begin(), window.messages.end(), ui::Msg::kDestroy),
              window.messages.end());
    // The final message may come only after ShowModal has returned, so events are processed until
    // it does.
    ASSERT_TRUE(ProcessEventsUntil([this] { return window.finalMessages == 1; }));
}

TEST_F(Windows, SystemCloseDestroysTheWindow) {
    window.ShowWindow(true);
    window.SendMessage(ui::Msg::kSysCommand, ui::SysCommand::kClose);
    EXPECT_TRUE(window.IsDestroyed());
}

class TickCounter : public ui::Label {
public:
    void DoTimer(int timerId) override { ticks.push_back(timerId); }
    std::vector<int> ticks;
};

TEST_F(Windows, TimersTickTheirControlUntilKilled) {
    auto* counter = new TickCounter;
    auto* body = dynamic_cast<ui::Container*>(window.GetPaintManager().GetRoot());
    // The tree takes the counter over; the test never deletes it itself.
    body->Add(counter);
    ui::PaintManager& manager = window.GetPaintManager();
    EXPECT_TRUE(manager.SetTimer(counter, 7, 10));
    EXPECT_TRUE(manager.HasTimer(counter, 7));
    ASSERT_TRUE(ProcessEventsUntil([&] { return counter->ticks.size() >= 2; }));
    EXPECT_EQ(counter->ticks.front(), 7);
    EXPECT_TRUE(manager.KillTimer(counter, 7));
    // The second call finds nothing left to stop and reports that with false.
    EXPECT_FALSE(manager.KillTimer(counter, 7));
    manager.SetTimer(counter, 8, 10);
    body->Remove(counter);
    // Removal may only queue the deletion, so the queue has to run before the timer is looked up.
    Settle();
    EXPECT_FALSE(manager.HasTimer(counter, 8));  // a destroyed control takes its timers along
}

TEST_F(Windows, FontsComeFromTheManager) {
    ui::PaintManager& manager = window.GetPaintManager();
    ui::FontInfo big{"DejaVu Sans", 18, true, false, false};
    manager.AddFont(0, big);
    manager.SetDefaultFont(big);
    // The new default font reaches existing controls through this update. The body label names no
    // font of its own, so it shows the default, with 18 taken as pixels and not points.
    window.GetPaintManager().GetRoot()->NeedUpdate();
    EXPECT_EQ(manager.FindControl("body")->font().pixelSize(), 18);
    EXPECT_TRUE(manager.FindControl("body")->font().bold());
}

}  // namespace
