/*
 * Checks the device tree view, a list whose rows stand for the nodes of a tree, and the arithmetic
 * of WheelGlide. The DeviceTree fixture makes a fresh CDeviceTreeUI for each test; Folder and Leaf
 * add nodes to it, and Rows reads the list back, so a test compares what the list holds with what
 * was added. The glide tests need no widget: Notch sets a distance and a number of steps, and Step
 * then gives the offset still left until the run ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestApplication.h"
#include "ui/Container.h"
#include "ui/Label.h"
#include "ui/ListContainerElement.h"
#include "ui/ListLabelElement.h"
#include "ui/PaintManager.h"
#include "views/CDeviceTreeUI.h"
#include "views/WheelGlide.h"

namespace {

using Node = CDeviceTreeUI::Node;

class DeviceTree : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        ui::PaintManager::SetResourcePath(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/EN"));
        tree = std::make_unique<CDeviceTreeUI>(&manager);
    }

    // A null parent puts the folder directly under the tree's root, at level 0. Id and nickname
    // get the same text, so a test can name a row by one word.
    Node* Folder(const char* name, Node* parent = nullptr) {
        CDeviceTreeUI::NodeInfo info;
        info.folder = true;
        info.id = info.nickname = QString::fromLatin1(name);
        return tree->AddNode(info, parent);
    }
    // Without the folder flag the node counts as a leaf. An empty description, the default here,
    // makes the row hide its description label.
    Node* Leaf(const char* name, Node* parent, const char* description = "") {
        CDeviceTreeUI::NodeInfo info;
        info.id = info.nickname = QString::fromLatin1(name);
        info.logo = QStringLiteral("Inverter.png");
        info.description = QString::fromLatin1(description);
        return tree->AddNode(info, parent);
    }
    // The rows in list order as "name" or "(name)" when hidden.
    std::vector<QString> Rows() const {
        std::vector<QString> rows;
        for (int i = 0; i < tree->GetCount(); ++i) {
            // A row that belongs to no node is listed as "?", so it shows up as a failed
            // comparison and is not dereferenced.
            const Node* node = tree->NodeOfRow(tree->GetItemAt(i));
            const QString name = node ? node->text : QStringLiteral("?");
            rows.push_back(tree->GetItemAt(i)->IsVisible() ? name : "(" + name + ")");
        }
        return rows;
    }
    static QString Caption(const Node* node) {
        return node->element->FindControl(QStringLiteral("nickname"))->GetText();
    }

    // Declared before the tree, which is given its address: members are destroyed in reverse
    // order, so the manager outlives the tree.
    ui::PaintManager manager;
    std::unique_ptr<CDeviceTreeUI> tree;
};

TEST_F(DeviceTree, CollapsedFolderHidesItsChildrenUntilExpanded) {
    Node* inverters = Folder("Inverters");
    Node* servos = Folder("Servos");
    Leaf("A", inverters);
    Node* nested = Folder("Nested", inverters);
    Leaf("B", nested);
    Leaf("C", servos);
    Leaf("D", inverters);
    // Children follow their parent's last descendant, in the order added.
    EXPECT_EQ(Rows(), (std::vector<QString>{"Inverters", "(A)", "(Nested)", "(B)", "(D)", "Servos", "(C)"}));
    // The caption's picture tells the folder's state: list_icon_a while it is closed, list_icon_b
    // once it is open.
    EXPECT_EQ(Caption(inverters), QStringLiteral("<i list_icon_a.png><x 10>Inverters"));

    tree->SetChildVisible(inverters, true);
    // The nested folder is still closed: its child stays hidden.
    EXPECT_EQ(Rows(), (std::vector<QString>{"Inverters", "A", "Nested", "(B)", "D", "Servos", "(C)"}));
    EXPECT_EQ(Caption(inverters), QStringLiteral("<i list_icon_b.png><x 10>Inverters"));

    // Nested stays open when the folder around it closes, yet B must vanish too: a row shows only
    // while every folder above it is open.
    tree->SetChildVisible(nested, true);
    tree->SetChildVisible(inverters, false);
    EXPECT_EQ(Rows(), (std::vector<QString>{"Inverters", "(A)", "(Nested)", "(B)", "(D)", "Servos", "(C)"}));
}

TEST_F(DeviceTree, RowsAreIndentedByLevelAndLeavesShowTheirDescription) {
    Node* folder = Folder("Inverters");
    Node* leaf = Leaf("DD300", folder, "COM, CANBUS");
    Node* bare = Leaf("Plain", folder);
    EXPECT_EQ(folder->level, 0);
    EXPECT_EQ(leaf->level, 1);
    // The left padding grows by 10 pixels a level, starting at 10: level 0 gives 10, level 1 gives
    // 20.
    EXPECT_EQ(folder->element->GetPadding().left(), 10);
    EXPECT_EQ(leaf->element->GetPadding().left(), 20);
    EXPECT_EQ(leaf->element->GetFixedHeight(), 32);
    EXPECT_EQ(Caption(leaf), QStringLiteral("DD300"));
    EXPECT_EQ(leaf->element->FindControl(QStringLiteral("description"))->GetText(),
              QStringLiteral("<x 20><c #808080>COM, CANBUS</c>"));
    EXPECT_FALSE(bare->element->FindControl(QStringLiteral("description"))->IsVisible());
    EXPECT_FALSE(folder->element->FindControl(QStringLiteral("logo_container"))->IsVisible());
    EXPECT_TRUE(leaf->element->FindControl(QStringLiteral("logo_container"))->IsVisible());
}

TEST_F(DeviceTree, RemovingAFolderRemovesEveryDescendantsRow) {
    Node* first = Folder("First");
    Node* inner = Folder("Inner", first);
    Leaf("A", inner);
    Leaf("B", first);
    Node* second = Folder("Second");
    Leaf("C", second);
    ASSERT_EQ(tree->GetCount(), 6);

    // Takes First, Inner, A and B out together, so two of the six rows are left. Settle() runs
    // before the rows are read again.
    EXPECT_TRUE(tree->RemoveNode(first));
    Settle();
    EXPECT_EQ(Rows(), (std::vector<QString>{"Second", "(C)"}));
    EXPECT_EQ(tree->Root()->children.size(), 1u);
    // The root carries the whole tree and cannot be removed; the call reports that with false.
    EXPECT_FALSE(tree->RemoveNode(tree->Root()));
}

TEST_F(DeviceTree, SelectedLeafGrowsAndShowsItsOperationFoldersKeepTheirSize) {
    Node* folder = Folder("Inverters");
    Node* a = Leaf("A", folder);
    Node* b = Leaf("B", folder);
    const auto operation = [](Node* node) { return node->element->FindControl(QStringLiteral("operation")); };

    tree->SelectItem(tree->GetItemIndex(a->element), false);
    EXPECT_EQ(a->element->GetFixedHeight(), 50);
    EXPECT_TRUE(operation(a)->IsVisible());

    // Selecting another leaf shrinks the one selected before from 50 back to 32 and hides its
    // operation part.
    tree->SelectItem(tree->GetItemIndex(b->element));
    EXPECT_EQ(a->element->GetFixedHeight(), 32);
    EXPECT_FALSE(operation(a)->IsVisible());
    EXPECT_EQ(b->element->GetFixedHeight(), 50);

    // Selecting a folder moves the list's selection to row 0 but leaves the last selected leaf, B,
    // at its grown height.
    tree->SelectItem(tree->GetItemIndex(folder->element));
    EXPECT_EQ(folder->element->GetFixedHeight(), 32);
    EXPECT_EQ(b->element->GetFixedHeight(), 50);
    EXPECT_EQ(tree->GetCurSel(), 0);
}

TEST_F(DeviceTree, TakesOnlyListContainerRows) {
    auto* label = new ui::ListLabelElement;
    // A refused row is not taken over by the tree, which is why the test deletes the label itself.
    EXPECT_FALSE(tree->Add(label));
    delete label;
    EXPECT_TRUE(tree->Add(new ui::ListContainerElement));
    EXPECT_EQ(tree->GetCount(), 1);
}

TEST(WheelGlideTest, OneNotchFromRestGlidesEightPixelsInTenShrinkingSteps) {
    WheelGlide glide;
    glide.Notch(true);
    EXPECT_EQ(glide.Delta(), 8);
    EXPECT_EQ(glide.TotalSteps(), 10);
    std::vector<int32_t> offsets;
    int32_t offset = 0;
    while (glide.Step(offset)) offsets.push_back(offset);
    // The offset left is the distance times the square of the share of steps remaining, cut to a
    // whole number. With 8 pixels and 10 steps, the first step leaves 0.81 * 8 = 6.48, so 6, and
    // the second 0.64 * 8 = 5.12, so 5. From the seventh step on less than one pixel is left,
    // which gives the zeros, but the run still lasts its ten steps.
    EXPECT_EQ(offsets, (std::vector<int32_t>{6, 5, 3, 2, 2, 1, 0, 0, 0, 0}));
    EXPECT_FALSE(glide.IsRunning());
    EXPECT_EQ(glide.Delta(), 0);
}

TEST(WheelGlideTest, NotchesAddUpBrakeAgainstTheRunAndStayWithinAHundred) {
    struct Case {
        std::vector<bool> notches;  // true: up
        int32_t delta;
        int32_t steps;
    };
    const Case cases[] = {
        {{false}, -8, 10},
        // A second notch before any step adds to the whole distance.
        {{true, true}, 16, 20},
        // Against the run: from +8 down by 12.
        {{true, false}, -4, 10},
        {{false, true}, 4, 10},
        {std::vector<bool>(20, true), 100, 50},
    };
    for (const Case& c : cases) {
        WheelGlide glide;
        // The notches arrive with no step between them. Twenty upward ones would make 160 at 8
        // each, but the distance stops at 100 and the steps at 50.
        for (bool up : c.notches) glide.Notch(up);
        EXPECT_EQ(glide.Delta(), c.delta);
        EXPECT_EQ(glide.TotalSteps(), c.steps);
    }
}

TEST(WheelGlideTest, ANotchDuringAGlideStartsFromTheCurrentOffset) {
    WheelGlide glide;
    glide.Notch(true);
    int32_t offset = 0;
    for (int i = 0; i < 3; ++i) glide.Step(offset);
    ASSERT_EQ(offset, 3);  // 7/10 squared of 8
    glide.Notch(true);
    // The new distance is the 3 pixels still left plus 8 for the notch, not the 8 left over from
    // the first notch plus 8.
    EXPECT_EQ(glide.Delta(), 11);
    EXPECT_EQ(glide.TotalSteps(), 15);
}

}  // namespace
