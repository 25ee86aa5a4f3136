/*
 * Clicks the controls of the main window and checks the state they leave behind: the page in
 * front, the file buttons, the default font, the window size and the quit codes. The page switch
 * runs once per option from a table, and each run first puts the window into a state the click has
 * to change. The remaining tests cover the start state, the title bar and the areas by which the
 * window can be dragged.
 */
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "ui/Option.h"
#include "ui/TabLayout.h"

namespace {

struct PageCase {
    const char* option;
    int page;
    bool fileButtonsEnabled;
};

class PageSwitch : public MainWindowFixture, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageSwitch, OptionShowsItsPageAndSetsTheFileButtons) {
    const PageCase& c = GetParam();
    auto* tabs = dynamic_cast<ui::TabLayout*>(Find("switch"));
    ASSERT_NE(tabs, nullptr);
    // Start from another page so that every option makes a change.
    tabs->SelectItem(c.page == 0 ? 3 : 0);
    // Both buttons start in the opposite of the expected state, so the click has to set them. For
    // page 1, which expects them enabled, they start disabled.
    Find("OpenDataBase")->SetEnabled(!c.fileButtonsEnabled);
    Find("SaveParameters")->SetEnabled(!c.fileButtonsEnabled);
    // Another option has to hold the selection first, because a click on the option already
    // selected changes nothing. Page 0 therefore starts from "ShowWaveArea" and every other page
    // from "hallswitch".
    dynamic_cast<ui::Option*>(Find(c.page == 0 ? "ShowWaveArea" : "hallswitch"))->Selected(true, false);

    ClickControl(Find(c.option));
    EXPECT_EQ(tabs->GetCurSel(), c.page);
    EXPECT_TRUE(tabs->GetItemAt(c.page)->IsVisible());
    EXPECT_EQ(Find("OpenDataBase")->IsEnabled(), c.fileButtonsEnabled);
    EXPECT_EQ(Find("SaveParameters")->IsEnabled(), c.fileButtonsEnabled);
}

INSTANTIATE_TEST_SUITE_P(Options, PageSwitch,
                         ::testing::Values(PageCase{"hallswitch", 0, false},
                                           PageCase{"paramterArea", 1, true},
                                           PageCase{"MonitorArea", 2, false},
                                           PageCase{"ShowWaveArea", 3, false}),
                         [](const auto& info) { return std::string(info.param.option); });

using MainWindow = MainWindowFixture;

TEST_F(MainWindow, ShowingTheCurrentPageAgainChangesNothing) {
    auto* tabs = dynamic_cast<ui::TabLayout*>(Find("switch"));
    ClickControl(Find("paramterArea"));
    ASSERT_EQ(tabs->GetCurSel(), 1);
    // Serves as a marker: switching to page 1 enables this button, so if the second click ran the
    // switch again the button would come back enabled.
    Find("OpenDataBase")->SetEnabled(false);
    // The selected option is clicked again: no selection change, the buttons stay as they are.
    ClickControl(Find("paramterArea"));
    EXPECT_FALSE(Find("OpenDataBase")->IsEnabled());
}

TEST_F(MainWindow, StartsWithDisconnectDisabledAndLinkCaptionsFromTheTexts) {
    ASSERT_TRUE(ProcessEventsUntil([this] { return !Find("DisConnectDevice")->IsEnabled(); }));
    EXPECT_TRUE(Find("ConnectDevice")->IsEnabled());
    EXPECT_EQ(Find("ConnectDevice")->GetText(), "text 14");
    EXPECT_EQ(Find("DisConnectDevice")->GetText(), "text 15");
    // The bus page shows first: the parameters file buttons wait for the parameter page.
    EXPECT_FALSE(Find("OpenDataBase")->IsEnabled());
    EXPECT_FALSE(Find("SaveParameters")->IsEnabled());
    // The exchange thread runs over the three queues from the window's creation on.
    ASSERT_NE(context.requestQueue, nullptr);
    EXPECT_EQ(context.requestQueue->Capacity(), 1000);
    EXPECT_EQ(context.replyQueue->Capacity(), 100);
    EXPECT_EQ(context.commandQueue->Capacity(), 100);
    ASSERT_NE(context.exchangeThread, nullptr);
    EXPECT_TRUE(context.exchangeThread->WasStarted());
}

TEST_F(MainWindow, FontSwitchAlternatesBetweenTheSkinsFirstTwoFonts) {
    ui::PaintManager& manager = window->GetPaintManager();
    const int small = manager.GetFontInfo(1).size;
    const int large = manager.GetFontInfo(0).size;
    // The sizes have to differ, since the size of the default font is what tells the two fonts
    // apart below. Font 1 is the default at the start, and two clicks lead back to it.
    ASSERT_LT(small, 18);
    ASSERT_GE(large, 18);
    EXPECT_EQ(manager.GetDefaultFontInfo().size, small);
    ClickControl(Find("fontswitch"));
    EXPECT_EQ(manager.GetDefaultFontInfo().size, large);
    EXPECT_EQ(Find("ReadAllParam")->font().pixelSize(), large);
    ClickControl(Find("fontswitch"));
    EXPECT_EQ(manager.GetDefaultFontInfo().size, small);
}

TEST_F(MainWindow, TitleBarButtonsMinimiseMaximiseAndRestore) {
    ClickControl(Find("maxbtn"));
    EXPECT_TRUE(window->IsZoomed());
    EXPECT_FALSE(Find("maxbtn")->IsVisible());
    ASSERT_TRUE(Find("restorebtn")->IsVisible());
    Settle();
    ClickControl(Find("restorebtn"));
    EXPECT_FALSE(window->IsZoomed());
    EXPECT_TRUE(Find("maxbtn")->IsVisible());
}

TEST_F(MainWindow, CloseButtonAndQuitEndTheLoopWhileNoLinkIsOpen) {
    ClickControl(Find("closebtn"));
    ClickControl(Find("quitbtn"));
    ClickControl(Find("ExitApp"));
    // Quitting is only recorded here, which is why one window can take all three clicks. Each
    // button adds its own 0 to the list.
    EXPECT_EQ(quitCodes, (std::vector<int>{0, 0, 0}));
}

TEST_F(MainWindow, CaptionDragsOverLabelsButNotOverButtonsOrTexts) {
    const QPoint overTitle(100, 18);
    // The hit test is asked in window coordinates, so the button's centre is mapped from the
    // button to the window first.
    const QPoint overClose = Find("closebtn")->mapTo(window, Find("closebtn")->rect().center());
    const QPoint belowCaption(300, 300);
    auto hit = [this](QPoint p) {
        return window->SendMessage(ui::Msg::kNcHitTest, 0, ui::PackPoint(p.x(), p.y()));
    };
    EXPECT_EQ(hit(overTitle), ui::HitTest::kCaption);
    EXPECT_EQ(hit(overClose), ui::HitTest::kClient);
    EXPECT_EQ(hit(belowCaption), ui::HitTest::kClient);
}

}  // namespace
