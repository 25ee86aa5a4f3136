/*
 * Builds small control trees by hand, with no skin text, and checks ownership, placement,
 * selection and tree behaviour through the controls' own getters. The layout tests set a rectangle
 * on the container and read back what each child was given. Controls come from the heap and pass
 * to a container when they are added, so a test deletes just those that no container took. Where
 * removal or layout finishes later, the test runs pending events before it looks again.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <memory>

#include "TestApplication.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/HorizontalLayout.h"
#include "ui/Label.h"
#include "ui/List.h"
#include "ui/ListContainerElement.h"
#include "ui/ListHeader.h"
#include "ui/ListHeaderItem.h"
#include "ui/ListLabelElement.h"
#include "ui/PaintManager.h"
#include "ui/Progress.h"
#include "ui/TabLayout.h"
#include "ui/TreeNode.h"
#include "ui/TreeView.h"
#include "ui/VerticalLayout.h"

namespace {

// Qt needs an application object before a widget is built. SetUp runs before the test body, so
// controls declared as locals there are covered, but members of a derived fixture are not.
class ControlTree : public ::testing::Test {
protected:
    void SetUp() override { TestApplication(); }
};

// The caller holds the new label until a container accepts it; after a refused add it still has to
// be deleted by hand.
ui::Label* NamedLabel(const QString& name) {
    auto* label = new ui::Label;
    label->SetName(name);
    return label;
}

TEST_F(ControlTree, ContainerKeepsOrderAndOwnsItsChildren) {
    ui::VerticalLayout box;
    // Makes Remove delete the child on the spot; the null check on the QPointer further down
    // relies on it, because no events run in between.
    box.SetDelayedDestroy(false);
    ui::Label* a = NamedLabel("a");
    ui::Label* b = NamedLabel("b");
    ui::Label* c = NamedLabel("c");
    EXPECT_TRUE(box.Add(a));
    EXPECT_TRUE(box.Add(c));
    // Inserts between the two present children, so the order becomes a, b, c and c moves from
    // index 1 to 2.
    EXPECT_TRUE(box.AddAt(b, 1));
    EXPECT_FALSE(box.Add(b));  // already there
    ui::Label* outside = NamedLabel("x");
    // Index 9 lies past the end of three children. The refused label has not changed owner, which
    // is why the test deletes it itself.
    EXPECT_FALSE(box.AddAt(outside, 9));
    delete outside;
    ASSERT_EQ(box.GetCount(), 3);
    EXPECT_EQ(box.GetItemAt(0), a);
    EXPECT_EQ(box.GetItemAt(1), b);
    EXPECT_EQ(box.GetItemIndex(c), 2);
    EXPECT_EQ(b->GetParent(), &box);
    EXPECT_EQ(box.FindControl("c"), c);

    QPointer<ui::Label> removed(b);
    EXPECT_TRUE(box.Remove(b));
    EXPECT_TRUE(removed.isNull());  // destroyed at once
    // With b gone, c closes the gap and moves from index 2 to 1.
    EXPECT_EQ(box.GetItemIndex(c), 1);
    EXPECT_TRUE(box.RemoveAt(0));
    EXPECT_FALSE(box.RemoveAt(5));
    box.RemoveAll();
    EXPECT_EQ(box.GetCount(), 0);
}

// Without the SetDelayedDestroy(false) call, removal has two steps: the child leaves the container
// at once but stays alive until pending events run. Code still running inside the child's own
// handler can therefore return normally.
TEST_F(ControlTree, DelayedDestroyLetsAControlRemoveItselfDuringItsEvent) {
    ui::VerticalLayout box;
    QPointer<ui::Label> label(NamedLabel("a"));
    box.Add(label);
    box.Remove(label);
    EXPECT_EQ(box.GetCount(), 0);
    EXPECT_FALSE(label.isNull());
    Settle();
    EXPECT_TRUE(label.isNull());
}

// The inset leaves 200 by 200 of the 210 square. The fixed 40 comes off the height first and the
// other two share the remaining 160, 80 each, so the tops are 5, 45 and 125. The left padding of
// 10 moves the bottom label from x 5 to 15, and its fixed width of 100 replaces the full 200.
TEST_F(ControlTree, VerticalLayoutKeepsFixedHeightsAndSharesTheRest) {
    ui::VerticalLayout box;
    box.SetInset(QMargins(5, 5, 5, 5));
    ui::Label* top = NamedLabel("top");
    top->SetFixedHeight(40);
    ui::Label* middle = NamedLabel("middle");
    ui::Label* bottom = NamedLabel("bottom");
    bottom->SetFixedWidth(100);
    bottom->SetPadding(QMargins(10, 0, 0, 0));
    box.Add(top);
    box.Add(middle);
    box.Add(bottom);
    box.SetPos(QRect(0, 0, 210, 210));
    EXPECT_EQ(top->GetPos(), QRect(5, 5, 200, 40));
    EXPECT_EQ(middle->GetPos(), QRect(5, 45, 200, 80));
    EXPECT_EQ(bottom->GetPos(), QRect(15, 125, 100, 80));
    middle->SetVisible(false);
    box.LayoutNow();
    // A hidden child takes no space: the bottom label moves up to 45 and gets the whole 160.
    EXPECT_EQ(bottom->GetPos(), QRect(15, 45, 100, 160));
}

TEST_F(ControlTree, HorizontalLayoutKeepsFixedWidthsWithChildPadding) {
    ui::HorizontalLayout bar;
    bar.SetChildPadding(4);
    ui::Label* a = NamedLabel("a");
    a->SetFixedWidth(50);
    ui::Label* b = NamedLabel("b");
    bar.Add(a);
    bar.Add(b);
    bar.SetPos(QRect(0, 0, 154, 30));
    EXPECT_EQ(a->GetPos(), QRect(0, 0, 50, 30));
    // The child padding lies between neighbours and not at the outer edges: b starts at 50 + 4 =
    // 54 and gets 154 - 54 = 100.
    EXPECT_EQ(b->GetPos(), QRect(54, 0, 100, 30));
}

TEST_F(ControlTree, TabLayoutShowsOnlyTheCurrentPage) {
    ui::TabLayout tabs;
    for (int i = 0; i < 4; ++i) tabs.Add(NamedLabel(QString("page%1").arg(i)));
    // The first page added becomes current without a SelectItem call.
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_TRUE(tabs.SelectItem(2));
    EXPECT_EQ(tabs.GetCurSel(), 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tabs.GetItemAt(i)->IsVisible(), i == 2) << i;
    // Index 4 is one past the last page; a refused selection leaves page 2 current.
    EXPECT_FALSE(tabs.SelectItem(4));
    EXPECT_EQ(tabs.GetCurSel(), 2);
}

TEST_F(ControlTree, RegisterFieldsAndTagTravelWithTheControl) {
    ui::Label label;
    label.SetRegister(-1234);
    label.SetRegisterAddr(0xF00Au);
    label.SetTag(7);
    EXPECT_EQ(label.GetRegister(), -1234);
    EXPECT_EQ(label.GetRegisterAddr(), 0xF00Au);
    EXPECT_EQ(label.GetTag(), 7u);
    EXPECT_EQ(label.GetDefaultValue(), 0);
    // The attribute route takes text and converts it, so "25" reads back as the number 25.
    label.SetAttribute("defaultvalue", "25");
    EXPECT_EQ(label.GetDefaultValue(), 25);
}

TEST_F(ControlTree, ProgressKeepsValueMinimumAndMaximum) {
    ui::Progress bar;
    bar.SetMaxValue(1);
    bar.SetValue(0);
    bar.SetMinValue(0);
    EXPECT_EQ(bar.GetMaxValue(), 1);
    EXPECT_EQ(bar.GetValue(), 0);
    // The maximum goes up before the value, since 125 lies outside the earlier range of 0 to 1.
    bar.SetMaxValue(250);
    bar.SetValue(125);
    EXPECT_EQ(bar.GetValue(), 125);
    EXPECT_EQ(bar.GetMaxValue(), 250);
}

TEST_F(ControlTree, ComboBoxShowsItsEntriesWithTooltipsAndSelects) {
    ui::ComboBox combo;
    for (const char* text : {"Stop", "Run", "Jog"}) {
        auto* entry = new ui::ListLabelElement;
        entry->SetText(text);
        entry->SetToolTip(text);
        combo.Add(entry);
    }
    EXPECT_EQ(combo.GetCount(), 3);
    // Entry 0 is selected although the test has selected nothing yet.
    EXPECT_EQ(combo.GetCurSel(), 0);
    EXPECT_TRUE(combo.SelectItem(2));
    EXPECT_EQ(combo.GetCurSel(), 2);
    // The combo's own text follows the selected entry.
    EXPECT_EQ(combo.GetText(), "Jog");
    EXPECT_FALSE(combo.SelectItem(3));
}

TEST_F(ControlTree, ListRowsPlaceChildIInColumnI) {
    ui::List list;
    auto* header = new ui::ListHeader;
    for (int width : {40, 100, 60}) {
        auto* column = new ui::ListHeaderItem;
        column->SetFixedWidth(width);
        header->Add(column);
    }
    // The header goes in through the same Add as the rows but is not counted as one: GetItemAt(0)
    // gives the row.
    list.Add(header);
    auto* row = new ui::ListContainerElement;
    row->SetFixedHeight(60);
    auto* check = new ui::CheckBox;
    check->SetFixedWidth(16);
    check->SetFixedHeight(16);
    row->Add(check);
    row->Add(NamedLabel("code"));
    list.Add(row);
    list.SetPos(QRect(0, 0, 300, 200));
    Settle();
    list.SetPos(QRect(0, 0, 300, 200));
    EXPECT_EQ(list.GetItemAt(0), row);
    // Both offsets come from halving the spare room: (40 - 16) / 2 = 12 across the column and (60
    // - 16) / 2 = 22 down the row.
    EXPECT_EQ(check->GetPos(), QRect(12, 22, 16, 16));  // centred in column 0
    // The label has no fixed width, so it fills column 1, which starts where the 40 wide column 0
    // ends.
    EXPECT_EQ(row->FindControl("code")->GetPos().left(), 40);
    EXPECT_EQ(row->FindControl("code")->GetPos().width(), 100);
}

// Members are constructed before SetUp runs, so the base fixture would create the application too
// late for the tree. Members are initialised in declaration order, so app has to stay above tree.
class TreeViewFixture : public ControlTree {
protected:
    ui::TreeNode* Node(const QString& text) {
        auto* node = new ui::TreeNode;
        node->SetText(text);
        return node;
    }
    QApplication& app = TestApplication();  // before any widget member
    ui::TreeView tree;
};

TEST_F(TreeViewFixture, ChildNodesAddedBeforeTheParentFollowItIntoTheTree) {
    ui::TreeNode* group = Node("F00");
    ui::TreeNode* a = Node("F00.00 a");
    ui::TreeNode* b = Node("F00.01 b");
    EXPECT_TRUE(group->AddChildNode(a));
    EXPECT_TRUE(group->AddChildNode(b));
    // The tree keeps one flat list of rows. Adding the group brings its two children along, right
    // behind it, so the next root lands at index 3.
    tree.Add(group);
    ui::TreeNode* second = Node("F01");
    tree.Add(second);
    ASSERT_EQ(tree.GetCount(), 4);
    EXPECT_EQ(tree.GetItemAt(0), group);
    EXPECT_EQ(tree.GetItemAt(1), a);
    EXPECT_EQ(tree.GetItemAt(2), b);
    EXPECT_EQ(tree.GetItemAt(3), second);
    EXPECT_EQ(group->GetCountChild(), 2);
    EXPECT_EQ(group->GetChildNode(1), b);
    EXPECT_EQ(b->GetParentNode(), group);
    EXPECT_EQ(b->GetTreeLevel(), 1);
    EXPECT_EQ(tree.GetRootNodes(), (std::vector<ui::TreeNode*>{group, second}));

    // A child added later lands below its parent's last descendant.
    ui::TreeNode* c = Node("F00.02 c");
    // The new child takes index 3, after b, and pushes the second root down.
    group->AddChildNode(c);
    EXPECT_EQ(tree.GetItemIndex(c), 3);
}

TEST_F(TreeViewFixture, CollapsedFolderHidesItsRowsAndTheFolderButtonIsSelected) {
    ui::TreeNode* group = Node("F00");
    ui::TreeNode* child = Node("F00.00");
    group->AddChildNode(child);
    tree.Add(group);
    group->SetExpanded(false);
    // A selected folder button stands for a collapsed node. The link works both ways: deselecting
    // the button below expands the node again.
    EXPECT_TRUE(group->GetFolderButton()->IsSelected());
    EXPECT_FALSE(child->IsVisible());
    group->GetFolderButton()->Selected(false);
    EXPECT_TRUE(group->IsExpanded());
    EXPECT_TRUE(child->IsVisible());
}

TEST_F(TreeViewFixture, CheckingANodeChecksEverythingBelowIt) {
    ui::TreeNode* group = Node("F00");
    ui::TreeNode* a = Node("a");
    ui::TreeNode* b = Node("b");
    group->AddChildNode(a);
    group->AddChildNode(b);
    tree.Add(group);
    group->GetCheckBox()->Selected(true);
    EXPECT_TRUE(a->IsCheckBoxSelected());
    EXPECT_TRUE(b->IsCheckBoxSelected());
    b->SetCheckBoxSelected(false);
    // Checks travel downwards only: clearing b leaves its parent checked, while clearing the
    // parent clears a.
    EXPECT_TRUE(group->IsCheckBoxSelected());
    group->SetCheckBoxSelected(false);
    EXPECT_FALSE(a->IsCheckBoxSelected());
}

TEST_F(TreeViewFixture, RemovingANodeRemovesItsDescendants) {
    ui::TreeNode* group = Node("F00");
    group->AddChildNode(Node("a"));
    group->AddChildNode(Node("b"));
    tree.Add(group);
    tree.Add(Node("F01"));
    // The group takes both children with it, so of four rows just F01 is left, now at index 0.
    EXPECT_TRUE(tree.Remove(group));
    ASSERT_EQ(tree.GetCount(), 1);
    EXPECT_EQ(tree.GetItemAt(0)->GetText(), "F01");
    tree.RemoveAll();
    EXPECT_EQ(tree.GetCount(), 0);
    Settle();
}

// Each value is itself a list of name="value" pairs, and the image texts inside use single quotes
// so that they can nest. The image text is stored as written, down to the trailing space.
TEST_F(TreeViewFixture, NodeAttributeListsApplyToFolderAndCheckBox) {
    ui::TreeNode* node = Node("F00");
    node->SetAttribute(
        "folderattr",
        "padding=\"0,1,0,0\" width=\"16\" height=\"16\" normalimage=\"file='Icon/treeview_b.png' "
        "source='0,0,16,16' \" selectedimage=\"file='Icon/treeview_a.png' source='0,0,16,16' \"");
    node->SetAttribute("checkboxattr",
                       "width=\"16\" height=\"16\" normalimage=\"file='Icon/unchecked.png' \" "
                       "selectedimage=\"file='Icon/checked.png'\"");
    EXPECT_EQ(node->GetFolderButton()->GetPadding(), QMargins(0, 1, 0, 0));
    EXPECT_EQ(node->GetFolderButton()->GetNormalImage(), "file='Icon/treeview_b.png' source='0,0,16,16' ");
    EXPECT_EQ(node->GetCheckBox()->GetNormalImage(), "file='Icon/unchecked.png' ");
    EXPECT_EQ(node->GetCheckBox()->GetFixedWidth(), 16);
    // This node never joined a tree, so the test still owns it.
    delete node;
}

}  // namespace
