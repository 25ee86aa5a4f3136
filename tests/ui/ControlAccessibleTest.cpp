/*
 * Checks what assistive tools see of the toolkit's controls through Qt's accessibility interfaces:
 * role, name, description, state, value, text and actions. Most tests share a fixture that shows
 * one skin with many kinds of control, finds a control by its name and asks Qt for its interface.
 * Actions take effect only after the current event, so a test triggers them, calls Settle() and
 * then looks at the controls and at the notifications the window recorded. The last test builds
 * its own window, because it needs a skin with a title and a default focus.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "TestApplication.h"
#include "tests/support/SkinTestWindow.h"
#include "ui/ComboBox.h"
#include "ui/Control.h"
#include "ui/List.h"
#include "ui/MenuElement.h"
#include "ui/Option.h"
#include "ui/Progress.h"
#include "ui/WindowBase.h"
#include "ui/WindowMessages.h"

namespace {

// Small differences here select the expected results. An Option with a group is a page tab, one
// without is a check box; a MenuElement without text is a separator. The "&amp;" is XML for a
// plain "&", which marks the mnemonic in "&Go". The last row sets labels and a button before
// fields, for the naming rule.
constexpr const char* kSkin = R"(<Window size="600,400"><VerticalLayout>
  <HorizontalLayout name="Bar" height="30">
    <Button name="Go" text="&amp;Go" width="60"/><CheckBox name="Check" text="Check" width="80"/>
    <Option name="Toggle" text="Toggle" width="80"/><Label name="Caption" text="Caption" width="80"/>
    <Edit name="Name" width="100" tooltip="Station name"/><Edit name="Fixed" width="100" readonly="true"/>
    <ComboBox name="Choice" width="100"><ListLabelElement name="One" text="One"/><ListLabelElement name="Two" text="Two"/></ComboBox>
  </HorizontalLayout>
  <HorizontalLayout name="Tabs" height="30">
    <Option name="TabA" group="tabs" text="A" width="60" selected="true"/><Option name="TabB" group="tabs" text="B" width="60"/>
  </HorizontalLayout>
  <Progress name="Bar1" height="10" min="10" max="90" value="30"/>
  <RichEdit name="Notes" height="40"/>
  <MenuElement name="Item" text="Item" checked="true"/><MenuElement name="Gap" height="9"/>
  <List name="Rows"><ListContainerElement name="Row0" height="20"/><ListContainerElement name="Row1" height="20"/></List>
  <TreeView name="Tree"><TreeNode name="Node" text="Node"/></TreeView>
  <Control name="Spacer"/>
  <HorizontalLayout height="30"><Label text="Timeout in ms" width="100"/><Edit name="Timeout" width="100"/>
    <Label text="Port" width="60"/><ComboBox name="Port" width="100"><ListLabelElement name="P1" text="COM1"/></ComboBox>
    <Button name="Apply" text="Apply" width="60"/><Edit name="AfterButton" width="100"/></HorizontalLayout>
</VerticalLayout></Window>)";

class Accessibility : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes the test framework skip the test body, so no test works
        // on a window that never appeared.
        ASSERT_TRUE(window.Show("probe", 600, 400));
        // Drops what was notified while the window was built and shown, so that each test sees
        // only what it caused itself.
        window.notes.clear();
    }
    ui::Control* Find(const char* name) { return window.Find(name); }
    // Qt keeps the interface it returns in its own cache, so the tests must not delete it.
    QAccessibleInterface* Of(const char* name) { return QAccessible::queryAccessibleInterface(Find(name)); }

    // Members are initialised in the order they are declared, so the application exists before the
    // window, which is a widget, is constructed. Keep this one first.
    QApplication& app = TestApplication();
    SkinTestWindow window{kSkin};
};

// The actions are the expected action names joined by commas, in the order the control offers
// them; an empty text means none. The name serves three times: to find the control, as its
// expected description and as the test's name.
struct RoleCase {
    const char* name;
    QAccessible::Role role;
    const char* actions;
};

class ControlRole : public Accessibility, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(ControlRole, EachKindHasItsRoleDescriptionAndActions) {
    const RoleCase& c = GetParam();
    QAccessibleInterface* a = Of(c.name);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), c.role);
    EXPECT_EQ(a->text(QAccessible::Description), c.name);
    auto* actions = a->actionInterface();
    // A control without an action interface and one whose interface offers nothing both give an
    // empty text, so the table does not tell them apart.
    const QString names = actions ? actions->actionNames().join(',') : QString();
    EXPECT_EQ(names, c.actions);
}

// The names must stay unique and free of punctuation, because they also name the tests. An
// editable field offers only SetFocus, while a combo box opens its list first and has Press
// second, so the order in "ShowMenu,Press" matters.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ControlRole,
    ::testing::Values(
        RoleCase{"Go", QAccessible::Button, "Press"}, RoleCase{"Check", QAccessible::CheckBox, "Toggle"},
        RoleCase{"Toggle", QAccessible::CheckBox, "Toggle"}, RoleCase{"TabA", QAccessible::PageTab, "Press"},
        RoleCase{"Tabs", QAccessible::PageTabList, ""}, RoleCase{"Caption", QAccessible::StaticText, ""},
        RoleCase{"Name", QAccessible::EditableText, "SetFocus"},
        RoleCase{"Choice", QAccessible::ComboBox, "ShowMenu,Press"},
        RoleCase{"One", QAccessible::ListItem, "Press"}, RoleCase{"Bar1", QAccessible::ProgressBar, ""},
        RoleCase{"Notes", QAccessible::EditableText, "SetFocus"},
        RoleCase{"Item", QAccessible::MenuItem, "Press"}, RoleCase{"Gap", QAccessible::Separator, ""},
        RoleCase{"Rows", QAccessible::List, ""}, RoleCase{"Row0", QAccessible::ListItem, "Press"},
        RoleCase{"Tree", QAccessible::Tree, ""}, RoleCase{"Node", QAccessible::TreeItem, "Press,Toggle"},
        RoleCase{"Bar", QAccessible::Pane, ""}, RoleCase{"Spacer", QAccessible::Whitespace, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Accessibility, NameIsTheCaptionWithoutItsMnemonicMarkOrTheEditsTooltip) {
    EXPECT_EQ(Of("Go")->text(QAccessible::Name), "Go");
    EXPECT_EQ(Of("Name")->text(QAccessible::Name), "Station name");
    // The skin marks no entry as selected, so this also shows that a combo box starts on its first
    // one.
    EXPECT_EQ(Of("Choice")->text(QAccessible::Value), "One");
}

// The label has to come directly before the field. For AfterButton the nearest label belongs to
// the combo box, with that box and a button in between, so it does not count.
TEST_F(Accessibility, AFieldWithoutTooltipIsNamedByTheLabelJustBeforeIt) {
    EXPECT_EQ(Of("Timeout")->text(QAccessible::Name), "Timeout in ms");
    // A combo box keeps its chosen entry as its name, as readers of the lists expect.
    EXPECT_EQ(Of("Port")->text(QAccessible::Value), "COM1");
    // A button is no caption: the field after it stays unnamed rather than named "Apply".
    EXPECT_EQ(Of("AfterButton")->text(QAccessible::Name), "");
}

// Covers states set by the skin, such as checked and readonly, as well as states changed by a
// call. Each interface is asked for after the change it has to report.
TEST_F(Accessibility, StateFollowsEnabledCheckedSelectedAndReadOnly) {
    Find("Go")->SetEnabled(false);
    EXPECT_TRUE(Of("Go")->state().disabled);
    EXPECT_TRUE(Of("Item")->state().checked);
    EXPECT_TRUE(Of("TabA")->state().selected);
    EXPECT_FALSE(Of("TabB")->state().selected);
    EXPECT_TRUE(Of("Fixed")->state().readOnly);
    EXPECT_FALSE(Of("Name")->state().readOnly);
    EXPECT_TRUE(Of("One")->state().selected);
    EXPECT_FALSE(Of("Two")->state().selected);
    // The index counts from zero, so 1 is Row1. Row0 is checked as well, to show that the
    // selection is not simply reported for each row.
    dynamic_cast<ui::List*>(Find("Rows"))->SelectItem(1);
    EXPECT_TRUE(Of("Row1")->state().selected);
    EXPECT_FALSE(Of("Row0")->state().selected);
}

// Triggers four kinds of control in a row before any of them may react, then lets them all take
// effect at once.
TEST_F(Accessibility, ActionsActAfterTheCurrentEventAsAClickWould) {
    Of("Check")->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    Of("TabB")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    Of("Two")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    Of("Row1")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // This has to come before Settle(): an action carried out inside doAction would already have
    // left a notification here.
    EXPECT_TRUE(window.notes.empty());
    Settle();
    EXPECT_TRUE(Of("Check")->state().checked);
    EXPECT_TRUE(Of("TabB")->state().selected);
    EXPECT_EQ(dynamic_cast<ui::ComboBox*>(Find("Choice"))->GetCurSel(), 1);
    EXPECT_EQ(dynamic_cast<ui::List*>(Find("Rows"))->GetCurSel(), 1);
    // The entries are searched for and not compared as a whole list, because the other actions
    // leave notifications of their own. Each entry is the type, a space and the sender's name.
    EXPECT_NE(std::find(window.notes.begin(), window.notes.end(), "itemselect Choice"), window.notes.end());
    EXPECT_NE(std::find(window.notes.begin(), window.notes.end(), "itemclick Row1"), window.notes.end());
}

TEST_F(Accessibility, DisabledControlOffersNoAction) {
    Find("Go")->SetEnabled(false);
    EXPECT_TRUE(Of("Go")->actionInterface()->actionNames().isEmpty());
    // Called although no action is offered, since a client may still ask for one by name. Settle()
    // is needed before the check: actions are deferred, so an empty list right after the call
    // would prove nothing.
    Of("Go")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    Settle();
    EXPECT_TRUE(window.notes.empty());
}

TEST_F(Accessibility, ProgressBarHasAValueAndEditsHaveEditableText) {
    QAccessibleValueInterface* value = Of("Bar1")->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 30);
    EXPECT_EQ(value->minimumValue().toInt(), 10);
    EXPECT_EQ(value->maximumValue().toInt(), 90);
    // The interface obtained before the change is used again, so it has to read the control's
    // present value and not one stored when it was created. 55 lies within the range from 10 to
    // 90.
    dynamic_cast<ui::Progress*>(Find("Bar1"))->SetValue(55);
    EXPECT_EQ(value->currentValue().toInt(), 55);

    QAccessibleEditableTextInterface* editable = Of("Name")->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    // The field starts empty, so inserting at 0 gives the whole text. It has six characters, which
    // is why reading from 0 to 6 returns all of it. The insertion must also notify the window, as
    // the textchanged check shows.
    editable->insertText(0, "F01.02");
    EXPECT_EQ(Find("Name")->GetText(), "F01.02");
    EXPECT_EQ(Of("Name")->textInterface()->text(0, 6), "F01.02");
    EXPECT_NE(std::find(window.notes.begin(), window.notes.end(), "textchanged Name"), window.notes.end());
    // A RichEdit can be edited through this interface too, while a label offers none.
    ASSERT_NE(Of("Notes")->editableTextInterface(), nullptr);
    EXPECT_EQ(Of("Caption")->editableTextInterface(), nullptr);
}

TEST_F(Accessibility, WindowIsAWindowAndAModalOneADialog) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&window);
    EXPECT_EQ(a->role(), QAccessible::Window);
    EXPECT_EQ(a->text(QAccessible::Description), "probe");
    // Changed after the interface was obtained, so the role has to be worked out on each request
    // and not once at creation.
    window.setWindowModality(Qt::ApplicationModal);
    EXPECT_EQ(a->role(), QAccessible::Dialog);
}

// Here the two titles differ on purpose: the skin's title becomes the accessible name, while the
// one given to Show() remains the description. With only one title, as in the fixture, a mix-up of
// the two would not show.
TEST(WindowTitle, ASkinThatNamesItsWindowGivesTheTitleAndFocusesItsDefaultControl) {
    // The application is fetched only so that it exists before the window is constructed; nothing
    // else here uses the reference.
    QApplication& app = TestApplication();
    Q_UNUSED(app);
    SkinTestWindow box{R"(<Window size="300,100" title="Message" defaultfocus="Ok"><HorizontalLayout>
      <Button name="Close" text="X" width="40"/><Button name="Ok" text="OK" width="60"/>
      <Button name="Cancel" text="Cancel" width="60"/></HorizontalLayout></Window>)"};
    // Waits for an active window, not just a visible one, because Qt reports a focus widget only
    // while one of the application's windows has the keyboard.
    ASSERT_TRUE(box.Show("MessageBox", 300, 100, SkinTestWindow::Wait::kActive));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&box);
    EXPECT_EQ(a->text(QAccessible::Name), "Message");
    EXPECT_EQ(a->text(QAccessible::Description), "MessageBox");
    // Ok is the second button, so a window that merely focused its first control would end up on
    // Close and fail here.
    EXPECT_EQ(QApplication::focusWidget(), box.Find("Ok"));
}

}  // namespace
