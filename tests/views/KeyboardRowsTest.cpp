/*
 * Drives the parameter list and the station icons by key presses alone and checks where the focus,
 * the ticks and the menus end up. ParameterRowKeys shows a window with a list of three rows
 * between two buttons and starts each test with the list focused on row 0. Key sends a press to
 * whatever holds the focus at that moment, and Focused turns the focus back into the control a
 * test can compare. The icon test is separate and counts calls of the menu hook.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <vector>

#include "ParameterDevice.h"
#include "SkinTestWindow.h"
#include "TestApplication.h"
#include "devicedata/LanguageTable.h"
#include "ui/CheckBox.h"
#include "ui/List.h"
#include "views/ListOption.h"
#include "views/StationIcon.h"

namespace {

using test_support::FillSmallInverter;

// The two buttons give Tab somewhere to go outside the list. The header's eleven columns add up to
// 990 pixels, which fits the 1300 of the window.
constexpr const char* kSkin = R"(<Window size="1300,400"><VerticalLayout>
  <Button name="Before" text="Before" height="30"/>
  <List name="ParameterList"><ListHeader height="30">
    <ListHeaderItem width="30"/><ListHeaderItem width="80"/><ListHeaderItem width="160"/><ListHeaderItem width="190"/>
    <ListHeaderItem width="70"/><ListHeaderItem width="70"/><ListHeaderItem width="70"/><ListHeaderItem width="80"/>
    <ListHeaderItem width="80"/><ListHeaderItem width="80"/><ListHeaderItem width="80"/></ListHeader></List>
  <Button name="After" text="After" height="30"/>
</VerticalLayout></Window>)";

// These texts end up in the accessible names of the row's buttons, joined with the function code,
// as in "Read F01.02".
LanguageTable RowTexts() {
    LanguageTable texts;
    for (const char* text : {"Read", "Write", "Details"}) texts.Append(text);
    texts.SetLanguage(LanguageTable::kEnglish);
    return texts;
}

// The parameter list as the keyboard uses it: a shown window with the list between two buttons.
class ParameterRowKeys : public ::testing::Test {
protected:
    void SetUp() override {
        FillSmallInverter(device, 7);
        // The window has to be shown and active before focus is set, because Qt gives keyboard
        // focus only within an active window.
        ASSERT_TRUE(window.Show("rows", 1300, 400, SkinTestWindow::Wait::kActive));
        list = dynamic_cast<ui::List*>(window.Find("ParameterList"));
        ASSERT_NE(list, nullptr);
        for (const char* code : {"F00.01", "F01.02", "F01.03"}) rows.push_back(AddRow(code));
        Settle();
        list->setFocus();
        list->SelectItem(0);
    }

    // The function code must exist in the device, since the record found is dereferenced at once.
    ListOption* AddRow(const char* functionCode) {
        const ParameterRecord* record = device.FindParameter(std::string_view(functionCode));
        auto* row = new ListOption;
        row->SetRegisterAddr(static_cast<uint32_t>(record->registerAddress));
        row->SetFixedHeight(ListOption::kRowHeight);
        list->Add(row);
        row->BuildRow(device, *record, texts);
        return row;
    }

    // The target is looked up again for each press, so a run of Tab presses follows the focus from
    // control to control. With no focus at all the window gets the key.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, key, modifiers);
    }

    // The control that holds the focus (an edit's inner editor counts as the edit).
    ui::Control* Focused() {
        // Climbs from the focused widget through its parents to the first ui::Control. A plain
        // QLineEdit fails the cast, so the search goes on to the edit around it; null means no
        // control has the focus.
        for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
            if (auto* control = dynamic_cast<ui::Control*>(w)) return control;
        }
        return nullptr;
    }

    // The order of these members matters: the application must exist before the window is built,
    // and the window is destroyed before the texts and the device its rows were built from.
    QApplication& app = TestApplication();
    DeviceData device;
    LanguageTable texts = RowTexts();
    SkinTestWindow window{kSkin};
    ui::List* list = nullptr;
    std::vector<ListOption*> rows;
};

TEST_F(ParameterRowKeys, SpaceTicksTheCurrentRowAndArrowsMoveIt) {
    Key(Qt::Key_Space);
    EXPECT_TRUE(rows[0]->IsTicked());
    Key(Qt::Key_Down);
    EXPECT_EQ(list->GetCurSel(), 1);
    Key(Qt::Key_Space);
    EXPECT_TRUE(rows[1]->IsTicked());
    // A second Space takes the tick off the current row again, and row 0 keeps its own tick:
    // moving the selection does not change ticks.
    Key(Qt::Key_Space);
    EXPECT_FALSE(rows[1]->IsTicked());
    EXPECT_TRUE(rows[0]->IsTicked());
}

TEST_F(ParameterRowKeys, EnterOrF2EditsTheValueCellAndTabWalksTheRowThenLeavesTheList) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_F2}) {
        // The first pass leaves the focus inside the value cell, so the list must get it back
        // before the second key is tried.
        list->setFocus();
        list->SelectItem(1);
        Key(key);
        ASSERT_EQ(Focused(), rows[1]->ValueCell()) << "key " << key;
        EXPECT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    }
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focused(), rows[1]->Child(ListOption::kReadButton));
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focused(), rows[1]->Child(ListOption::kWriteButton));
    // Two steps back from the write button: first to the read button, then to the value cell.
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), rows[1]->ValueCell());
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), rows[1]->Child(ListOption::kCheckBox));
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    // Going back from the row's first control, the tick box, returns to the list itself and not to
    // the button before it.
    EXPECT_EQ(Focused(), list);
    // From the row's last control Tab leaves the list for the control after it.
    rows[1]->Child(ListOption::kDetailButton)->setFocus();
    Key(Qt::Key_Tab);
    EXPECT_EQ(Focused(), window.Find("After"));
}

TEST_F(ParameterRowKeys, RowControlsAreNamedWithTheirCode) {
    auto nameOf = [](ui::Control* control) {
        return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
    };
    EXPECT_EQ(nameOf(rows[1]->Child(ListOption::kReadButton)), "Read F01.02");
    EXPECT_EQ(nameOf(rows[1]->Child(ListOption::kWriteButton)), "Write F01.02");
    EXPECT_EQ(nameOf(rows[1]->Child(ListOption::kCheckBox)), "F01.02 Name of F01.02");
}

struct MenuKeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool opens;
};

class StationIconKeys : public ::testing::TestWithParam<MenuKeyCase> {};

TEST_P(StationIconKeys, MenuKeysOpenTheIconsMenuAtTheIcon) {
    TestApplication();
    const MenuKeyCase& c = GetParam();
    RZM_Inventer icon;
    int menus = 0;
    StationIcon* menuOf = nullptr;
    icon.SetHooks({[&](StationIcon* at, const QPoint&) {
                       ++menus;
                       menuOf = at;
                   },
                   nullptr});
    QTest::keyClick(&icon, c.key, c.modifiers);
    // Comparing the count, not just a flag, also catches a key that opens the menu twice.
    EXPECT_EQ(menus, c.opens ? 1 : 0);
    if (c.opens) EXPECT_EQ(menuOf, &icon);
}

// F10 opens the menu only together with Shift; alone it must do nothing, like an ordinary letter.
INSTANTIATE_TEST_SUITE_P(Keys, StationIconKeys,
                         ::testing::Values(MenuKeyCase{Qt::Key_Menu, Qt::NoModifier, true},
                                           MenuKeyCase{Qt::Key_F10, Qt::ShiftModifier, true},
                                           MenuKeyCase{Qt::Key_Return, Qt::NoModifier, true},
                                           MenuKeyCase{Qt::Key_Space, Qt::NoModifier, true},
                                           MenuKeyCase{Qt::Key_F10, Qt::NoModifier, false},
                                           MenuKeyCase{Qt::Key_A, Qt::NoModifier, false}));

}  // namespace
