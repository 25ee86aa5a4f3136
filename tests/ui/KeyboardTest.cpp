/*
 * Drives a skin window and popup menus with simulated keys and clicks, then checks where the focus
 * went and what was pressed. The window tests share one skin and send each key to whichever widget
 * holds the focus at that moment, so they need an active window first. Presses are read from the
 * window's list of clicks. The menu tests build their own menu, record the values it receives and
 * wait until it has destroyed itself.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "TestApplication.h"
#include "tests/support/SkinTestWindow.h"
#include "ui/CheckBox.h"
#include "ui/Control.h"
#include "ui/List.h"
#include "ui/ListContainerElement.h"
#include "ui/MenuElement.h"
#include "ui/MenuWnd.h"
#include "ui/Option.h"
#include "ui/TabLayout.h"
#include "ui/WindowBase.h"
#include "ui/WindowMessages.h"

namespace {

// Reading order: Go, Name, (Off disabled), (Hidden), Check, the Tabs options, the list; the button on
// the page that is not shown is skipped.
constexpr const char* kSkin = R"(<Window size="600,400"><VerticalLayout>
  <HorizontalLayout height="30">
    <Button name="Go" text="Go" width="60"/><Edit name="Name" width="100"/>
    <Button name="Off" text="Off" width="60" enabled="false"/><Button name="Hidden" text="H" width="60" visible="false"/>
    <CheckBox name="Check" text="Check" width="80"/>
  </HorizontalLayout>
  <HorizontalLayout height="30">
    <Option name="TabA" group="tabs" text="A" width="60" selected="true"/><Option name="TabB" group="tabs" text="B" width="60"/>
  </HorizontalLayout>
  <TabLayout height="40"><Label name="PageA" text="A"/><Button name="OnHiddenPage" text="X"/></TabLayout>
  <List name="Rows">
    <ListContainerElement name="Row0" height="20"/><ListContainerElement name="Row1" height="20"/>
    <ListContainerElement name="Row2" height="20"/>
  </List>
</VerticalLayout></Window>)";

// The application member stands above the window because members are initialised in that order and
// the window is a widget. Each test gets a fresh window, so focus and recorded clicks do not carry
// over.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        // Keyboard focus needs an active window, so being shown is not enough. A failed ASSERT
        // here makes the test body be skipped.
        ASSERT_TRUE(window.Show("keys", 600, 400, SkinTestWindow::Wait::kActive));
    }
    ui::Control* Find(const char* name) { return window.Find(name); }
    // The control that holds the focus (an edit's inner editor counts as the edit).
    QString FocusedName() {
        // Walks from the focus widget up through its parents to the nearest control. The result is
        // an empty string when nothing has the focus or no ancestor is a control.
        for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
            if (auto* control = dynamic_cast<ui::Control*>(w)) return control->GetName();
        }
        return {};
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Looks the focus up again for each press, so a run of Tabs moves on from control to
        // control. The window gets the key when nothing has the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, key, modifiers);
    }

    QApplication& app = TestApplication();
    SkinTestWindow window{kSkin};
};

TEST_F(Keyboard, TabAndShiftTabFollowReadingOrderOverEnabledShownControls) {
    Find("Go")->setFocus();
    std::vector<QString> forward;
    // The skin has six stops, so six presses visit each one once and end at the starting point.
    for (int i = 0; i < 6; ++i) {
        Key(Qt::Key_Tab);
        forward.push_back(FocusedName());
    }
    // "Go" again at the end: the order wraps round.
    EXPECT_EQ(forward, (std::vector<QString>{"Name", "Check", "TabA", "TabB", "Rows", "Go"}));

    std::vector<QString> backward;
    for (int i = 0; i < 6; ++i) {
        // Qt reports Shift+Tab as its own key, Backtab, and not as Tab with a modifier. The walk
        // starts at "Go", where the forward one ended.
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
        backward.push_back(FocusedName());
    }
    EXPECT_EQ(backward, (std::vector<QString>{"Rows", "TabB", "TabA", "Check", "Name", "Go"}));
}

TEST_F(Keyboard, AFocusedControlThatDisablesItselfHandsTheFocusToItsNeighbour) {
    Find("Check")->setFocus();
    ASSERT_EQ(FocusedName(), "Check");
    Find("Check")->SetEnabled(false);
    // Not back to the first control of the window.
    EXPECT_EQ(FocusedName(), "TabA");
}

TEST_F(Keyboard, TabReachesAControlOnceItIsEnabledAgain) {
    Find("Off")->SetEnabled(true);
    Find("Go")->setFocus();
    // The first Tab goes to "Name"; the second reaches "Off", which the order skips while it is
    // disabled.
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusedName(), "Off");
}

struct PressCase {
    const char* name;
    Qt::Key key;
};

// Keyboard is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class KeyPress : public Keyboard, public ::testing::WithParamInterface<PressCase> {};

TEST_P(KeyPress, SpaceAndEnterPressTheFocusedButtonOrToggleTheBox) {
    const PressCase& c = GetParam();
    Find(c.name)->setFocus();
    Key(c.key);
    // Comparing the whole list also catches a press that reports twice, or one that reaches
    // another control.
    EXPECT_EQ(window.clicks, std::vector<QString>{c.name});
    if (QString(c.name) == "Check") {
        EXPECT_TRUE(dynamic_cast<ui::CheckBox*>(Find("Check"))->GetCheck());
        // A second press on the box has to undo the first, whereas the option below stays
        // selected.
        Key(c.key);
        EXPECT_FALSE(dynamic_cast<ui::CheckBox*>(Find("Check"))->GetCheck());
    }
    if (QString(c.name) == "TabB") {
        EXPECT_TRUE(dynamic_cast<ui::Option*>(Find("TabB"))->IsSelected());
        // Both options share a group and "TabA" starts selected, so choosing "TabB" must clear it.
        EXPECT_FALSE(dynamic_cast<ui::Option*>(Find("TabA"))->IsSelected());
    }
}

// Return is the main key and Enter the one on the number pad; Qt gives them separate codes, so
// each has a case. The key text joins the test name because "Go" alone appears three times.
INSTANTIATE_TEST_SUITE_P(Keys, KeyPress,
                         ::testing::Values(PressCase{"Go", Qt::Key_Space}, PressCase{"Go", Qt::Key_Return},
                                           PressCase{"Go", Qt::Key_Enter}, PressCase{"Check", Qt::Key_Space},
                                           PressCase{"TabB", Qt::Key_Return}),
                         [](const auto& info) {
                             return std::string(info.param.name) + "_" +
                                    QKeySequence(info.param.key).toString().toStdString();
                         });

TEST_F(Keyboard, DisabledButtonIgnoresTheKeys) {
    auto* off = Find("Off");
    // The key goes straight to the button, since a disabled control can't hold the focus that
    // Key() aims at.
    QTest::keyClick(off, Qt::Key_Space);
    EXPECT_TRUE(window.clicks.empty());
}

TEST_F(Keyboard, ArrowKeysMoveTheListSelectionWithinItsRows) {
    auto* list = dynamic_cast<ui::List*>(Find("Rows"));
    list->setFocus();
    Key(Qt::Key_Down);
    // The first Down lands on row 0, not on row 1.
    EXPECT_EQ(list->GetCurSel(), 0);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);  // stays on the last row
    EXPECT_EQ(list->GetCurSel(), 2);
    Key(Qt::Key_Up);
    EXPECT_EQ(list->GetCurSel(), 1);
    Key(Qt::Key_Home);
    EXPECT_EQ(list->GetCurSel(), 0);
    Key(Qt::Key_End);
    EXPECT_EQ(list->GetCurSel(), 2);
}

TEST_F(Keyboard, MnemonicInACaptionPressesTheButtonWithAlt) {
    Find("Go")->SetText("&Go");
    // The ampersand marks G as the mnemonic. The key is sent to the window, so the button need not
    // have the focus.
    QTest::keyClick(&window, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(window.clicks, std::vector<QString>{"Go"});
}

// Two of the four elements are disabled, the gap and the last one, which leaves "first" and
// "second" for the arrows.
constexpr const char* kMenu = R"(<Window size="180,100"><VerticalLayout>
  <MenuElement name="first" text="First"/><MenuElement name="gap" height="9" enabled="false"/>
  <MenuElement name="second" text="Second"/><MenuElement name="third" text="Third" enabled="false"/>
  </VerticalLayout></Window>)";

// Notes each value the menu receives and then passes it on, so the base class still does its own
// handling. The vector belongs to the test and must outlive the menu, so the tests declare it
// first and wait until the menu is gone.
class RecordingMenu : public ui::MenuWnd {
public:
    explicit RecordingMenu(std::vector<int>* values) : values(values) {}
    void Receive(int value) override {
        values->push_back(value);
        MenuWnd::Receive(value);
    }

private:
    std::vector<int>* values;
};

TEST(MenuKeyboard, ArrowsMoveOverEnabledItemsAndEnterChoosesTheFocusedOne) {
    TestApplication();
    std::vector<int> values;
    // The menu deletes itself after closing; the QPointer turns null then, which is how the test
    // sees the end of it.
    QPointer<RecordingMenu> menu = new RecordingMenu(&values);
    ASSERT_TRUE(menu->Init(nullptr, kMenu, QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu.data()));
    EXPECT_TRUE(menu->FindItem("first")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);  // over the separator
    EXPECT_TRUE(menu->FindItem("second")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);  // past the disabled item, round to the top
    EXPECT_TRUE(menu->FindItem("first")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    // Up from the top goes round to the last enabled item, again passing over "third".
    EXPECT_TRUE(menu->FindItem("second")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The Esc test expects 1 alone, so the 5 in front is what choosing an item adds.
    EXPECT_EQ(values, (std::vector<int>{5, 1}));
    ASSERT_TRUE(ProcessEventsUntil([&] { return menu.isNull(); }));
}

TEST(MenuKeyboard, EscClosesTheMenuWithoutChoosing) {
    TestApplication();
    std::vector<int> values;
    QPointer<RecordingMenu> menu = new RecordingMenu(&values);
    ASSERT_TRUE(menu->Init(nullptr, kMenu, QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu.data()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(values, std::vector<int>{1});
    ASSERT_TRUE(ProcessEventsUntil([&] { return menu.isNull(); }));
}

TEST(MenuPopup, AClickOutsideClosesTheMenuWithoutChoosing) {
    TestApplication();
    std::vector<int> values;
    QPointer<RecordingMenu> menu = new RecordingMenu(&values);
    ASSERT_TRUE(menu->Init(nullptr, kMenu, QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.data()));
    // The point is relative to the menu, so negative coordinates lie beyond its top left corner.
    QTest::mouseClick(menu.data(), Qt::LeftButton, {}, QPoint(-30, -30));
    // Unlike Esc, a click outside sends no value through Receive at all.
    EXPECT_TRUE(values.empty());
    ASSERT_TRUE(ProcessEventsUntil([&] { return menu.isNull(); }));
}

TEST(MenuPopup, AClickInsideOnNoItemKeepsTheMenuOpen) {
    TestApplication();
    std::vector<int> values;
    QPointer<RecordingMenu> menu = new RecordingMenu(&values);
    ASSERT_TRUE(menu->Init(nullptr, kMenu, QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.data()));
    ui::Control* gap = menu->FindItem("gap");
    QTest::mouseClick(gap, Qt::LeftButton, {}, gap->rect().center());
    // Gives a close that was wrongly started the time to finish before the check.
    Settle();
    EXPECT_FALSE(menu.isNull());
    EXPECT_TRUE(values.empty());
    // The menu is still open, so the test closes it itself; otherwise it would outlive the vector
    // it writes to.
    menu->Close(ui::MenuWnd::kCloseValue);
    ASSERT_TRUE(ProcessEventsUntil([&] { return menu.isNull(); }));
}

}  // namespace
