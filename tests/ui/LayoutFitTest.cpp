/*
 * Shows one skin window at several widths and checks how its parts cope when room runs short. A
 * command bar moves buttons into a menu, captions grow or are cut, and a list scrolls sideways.
 * Layout is finished through the event loop, so sizes are read after pending events have run.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include "TestApplication.h"
#include "tests/support/SkinTestWindow.h"
#include "ui/Button.h"
#include "ui/CommandBar.h"
#include "ui/Label.h"
#include "ui/List.h"
#include "ui/ListContainerElement.h"
#include "ui/ListHeader.h"
#include "ui/MenuWnd.h"
#include "ui/WindowBase.h"
#include "ui/WindowMessages.h"

namespace {

// The widths are chosen around the 400 wide window. The bar needs 4 * 80 for its buttons plus 4
// gaps of 4, 336 in all, and fits; the three columns add up to 600 and don't.
constexpr const char* kSkin = R"(<Window size="400,300"><VerticalLayout>
  <CommandBar name="Bar" height="30" childpadding="4">
    <Button name="New" text="New" width="80"/><Button name="Open" text="Open" width="80"/>
    <Control/>
    <Button name="Save" text="Save" width="80"/><Button name="Exit" text="Exit" width="80"/>
  </CommandBar>
  <HorizontalLayout height="30">
    <Button name="Long" text="A caption much longer than its width" width="40"/>
    <Label name="Short" text="A label caption much longer than its width" width="60"/>
    <Option name="Tab" text="Parameters" autowidth="true"/>
    <Control/>
  </HorizontalLayout>
  <List name="Table">
    <ListHeader height="20"><ListHeaderItem text="A" width="200"/><ListHeaderItem text="B" width="200"/><ListHeaderItem text="C" width="200"/></ListHeader>
    <ListContainerElement name="Row" height="20"><Label name="CellA" text="a"/><Label name="CellB" text="b"/><Label name="CellC" text="c"/></ListContainerElement>
  </List>
</VerticalLayout></Window>)";

class LayoutFit : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.Show("fit", 400, 300));
    }
    ui::Control* Find(const char* name) { return window.Find(name); }
    ui::CommandBar* Bar() { return dynamic_cast<ui::CommandBar*>(Find("Bar")); }
    // Settle lets the new size reach the layouts; without it a test could read the old geometry.
    void ResizeTo(int width) {
        window.resize(width, 300);
        Settle();
    }
    std::vector<QString> OverflowNames() {
        std::vector<QString> names;
        for (ui::Button* button : Bar()->GetOverflowCommands()) names.push_back(button->GetName());
        return names;
    }

    QApplication& app = TestApplication();
    SkinTestWindow window{kSkin};
};

TEST_F(LayoutFit, CommandBarKeepsEveryButtonWhenThereIsRoom) {
    ResizeTo(400);
    EXPECT_TRUE(OverflowNames().empty());
    EXPECT_FALSE(Bar()->GetOverflowButton()->isVisible());
    EXPECT_TRUE(Find("Exit")->isVisible());
    // QRect's right() is the last pixel inside, so width() - 1 means flush with the edge.
    EXPECT_EQ(Find("Exit")->geometry().right(), Bar()->width() - 1);  // the spacer stretches
}

TEST_F(LayoutFit, CommandsThatDoNotFitMoveIntoTheOverflowMenuAndStayUsable) {
    // Room for "New" only beside the "»" button.
    ResizeTo(180);
    EXPECT_EQ(OverflowNames(), (std::vector<QString>{"Open", "Save", "Exit"}));
    EXPECT_TRUE(Find("New")->isVisible());
    EXPECT_FALSE(Find("Exit")->isVisible());
    ui::Button* more = Bar()->GetOverflowButton();
    ASSERT_TRUE(more->isVisible());
    EXPECT_LE(more->geometry().right(), Bar()->width() - 1);
    EXPECT_EQ(more->accessibleDescription(), "MoreCommands");

    more->Activate();
    ui::WindowBase* menu = nullptr;
    // The menu is a window of its own and may appear later, so the test keeps searching the top
    // level windows. Hidden menus and those already marked as destroyed are passed over, as they
    // could be left from earlier.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* candidate = dynamic_cast<ui::MenuWnd*>(w);
            if (candidate && candidate->isVisible() && !candidate->IsDestroyed()) menu = candidate;
        }
        return menu != nullptr;
    }));
    // The menu entry can be found under the name of the button it stands for.
    ui::Control* exitItem = menu->GetPaintManager().FindControl("Exit");
    ASSERT_NE(exitItem, nullptr);
    EXPECT_EQ(exitItem->GetText(), "Exit");
    QTest::mouseClick(exitItem, Qt::LeftButton, {}, exitItem->rect().center());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !window.clicks.empty(); }));
    // The click arrives at the window under the button's name, just as if the button on the bar
    // had been pressed.
    EXPECT_EQ(window.clicks, std::vector<QString>{"Exit"});

    // Room again: everything is back on the bar.
    ResizeTo(400);
    EXPECT_TRUE(OverflowNames().empty());
    EXPECT_TRUE(Find("Exit")->isVisible());
}

TEST_F(LayoutFit, ButtonGrowsToItsCaptionAndLabelShortensWithTheWholeCaptionAsTooltip) {
    ui::Control* longButton = Find("Long");
    // The skin asks for a width of 40, which acts as a minimum here: the button widens until its
    // caption fits.
    EXPECT_GE(longButton->width(), QFontMetrics(longButton->font()).horizontalAdvance(longButton->GetText()));
    EXPECT_FALSE(longButton->IsCaptionClipped());

    ui::Control* label = Find("Short");
    EXPECT_EQ(label->width(), 60);
    // A label keeps its 60 and offers the whole caption as its tooltip instead. For that reason it
    // doesn't count as clipped until the tooltip is replaced by other text.
    EXPECT_EQ(label->toolTip(), label->GetText());
    EXPECT_FALSE(label->IsCaptionClipped());
    // A tooltip that says something else leaves the caption cut.
    label->SetToolTip("Other");
    EXPECT_TRUE(label->IsCaptionClipped());
}

TEST_F(LayoutFit, AutoWidthFollowsTheCaption) {
    auto* tab = dynamic_cast<ui::Label*>(Find("Tab"));
    const int before = tab->width();
    EXPECT_GE(before, tab->CaptionWidth());
    tab->SetText("Parameters and more");
    // The new width comes with the next layout, so events have to run before it is read.
    Settle();
    EXPECT_GT(tab->width(), before);
}

TEST_F(LayoutFit, ListScrollsSidewaysWhenItsColumnsAreWiderAndKeepsCellsUnderTheirColumns) {
    auto* list = dynamic_cast<ui::List*>(Find("Table"));
    QScrollBar* bar = list->GetHorizontalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The scroll range is the part of the 600 wide columns that does not fit into the list.
    EXPECT_EQ(bar->maximum(), 600 - list->width());
    auto cellUnderColumn = [&](const char* cell, int column) {
        const QRect columnRect = list->GetColumnRects().at(static_cast<size_t>(column));
        // A cell's own position is relative to its row, so it is mapped into the list before it is
        // compared with the column.
        const QPoint cellLeft = Find(cell)->mapTo(list, QPoint(0, 0));
        return cellLeft.x() == columnRect.left();
    };
    EXPECT_TRUE(cellUnderColumn("CellB", 1));
    bar->setValue(150);
    Settle();
    // Scrolling right by 150 moves the header left by as much, and the cells have to move with it.
    EXPECT_EQ(list->GetHeader()->GetPos().left(), -150);
    EXPECT_TRUE(cellUnderColumn("CellB", 1));
    EXPECT_TRUE(cellUnderColumn("CellC", 2));

    // Wide enough for its columns: no scroll bar.
    window.resize(700, 300);
    Settle();
    EXPECT_FALSE(bar->isVisible());
    // The earlier scroll offset of 150 must not remain once the bar is hidden, or the columns
    // would stay shifted with no way to bring them back.
    EXPECT_EQ(list->GetHeader()->GetPos().left(), 0);
}

}  // namespace
