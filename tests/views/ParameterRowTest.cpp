#include <gtest/gtest.h>

#include <QLineEdit>
#include <memory>

#include "ParameterDevice.h"
#include "TestApplication.h"
#include "devicedata/LanguageTable.h"
#include "ui/ComboBox.h"
#include "ui/DialogBuilder.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/ListBody.h"
#include "ui/PaintManager.h"
#include "ui/TreeNode.h"
#include "ui/TreeView.h"
#include "views/ListOption.h"
#include "views/ParameterInputItem.h"
#include "views/ParameterTree.h"

namespace {

using test_support::FillSmallInverter;

LanguageTable RowTexts() {
    LanguageTable texts;
    texts.Append("Read");
    texts.Append("Write");
    texts.SetLanguage(LanguageTable::kEnglish);
    return texts;  // text 3 is missing on purpose
}

class ParameterRows : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        FillSmallInverter(device, 7);
    }

    // A list whose eleven header columns are 100 pixels wide except column 3 (160, narrower than the
    // 180-pixel value cell).
    std::unique_ptr<ui::Control> MakeList() {
        QString header = QStringLiteral("<ListHeader height=\"30\">");
        for (int i = 0; i < 11; ++i) {
            header += QStringLiteral("<ListHeaderItem width=\"%1\" />").arg(i == 3 ? 160 : 100);
        }
        header += QStringLiteral("</ListHeader>");
        const QString skin = QStringLiteral("<Window size=\"1300,400\"><List name=\"ParameterList\">") +
                             header + QStringLiteral("</List></Window>");
        ui::DialogBuilder builder;
        std::unique_ptr<ui::Control> root(builder.Create(skin, {}, nullptr, &manager));
        return root;
    }

    ListOption* AddRow(ui::List& list, const char* functionCode) {
        const ParameterRecord* record = device.FindParameter(std::string_view(functionCode));
        auto* row = new ListOption;
        row->SetRegisterAddr(static_cast<uint32_t>(record->registerAddress));
        row->SetFixedHeight(ListOption::kRowHeight);
        list.Add(row);
        row->BuildRow(device, *record, texts);
        return row;
    }

    DeviceData device;
    LanguageTable texts = RowTexts();
    ui::PaintManager manager;
};

TEST_F(ParameterRows, RowHasElevenChildrenInColumnOrder) {
    auto root = MakeList();
    auto* list = dynamic_cast<ui::List*>(root.get());
    ASSERT_NE(list, nullptr);
    ListOption* row = AddRow(*list, "F01.02");

    ASSERT_EQ(row->GetCount(), ListOption::kChildCount);
    const char* classes[] = {"CheckBoxUI", "LabelUI", "LabelUI", "EditUI",  "ButtonUI", "ButtonUI",
                             "ButtonUI",   "LabelUI", "LabelUI", "LabelUI", "LabelUI"};
    for (int i = 0; i < ListOption::kChildCount; ++i) {
        EXPECT_EQ(row->GetItemAt(i)->GetClass(), QLatin1String(classes[i])) << "child " << i;
    }
    EXPECT_EQ(row->GetItemAt(ListOption::kCodeLabel)->GetText(), "F01.02");
    EXPECT_EQ(row->GetItemAt(ListOption::kNameLabel)->GetText(), "Name of F01.02");
    EXPECT_EQ(row->GetItemAt(ListOption::kReadButton)->GetText(), "Read");
    EXPECT_EQ(row->GetItemAt(ListOption::kWriteButton)->GetText(), "Write");
    EXPECT_EQ(row->GetItemAt(ListOption::kDetailButton)->GetText(), LanguageTable::kMissingText);
    EXPECT_EQ(row->GetItemAt(ListOption::kMaximumLabel)->GetText(), "500");
    EXPECT_EQ(row->GetItemAt(ListOption::kNoteLabel)->GetText(), "note");
    EXPECT_EQ(row->GetFormatCode(), "1");
    EXPECT_EQ(row->GetMaximumRaw(), 500);
    EXPECT_EQ(row->GetMinimumRaw(), 0);
    EXPECT_EQ(row->ValueCell()->GetText(), "");  // empty until the first read
    EXPECT_EQ(row->ValueCell()->GetName(), "ParameterList/7/F01.02");
    EXPECT_EQ(row->ValueCell()->accessibleDescription(), "ParameterList/7/F01.02");
    // The edit line holding the text answers to the same description.
    EXPECT_EQ(dynamic_cast<ui::Edit*>(row->ValueCell())->LineEdit()->accessibleDescription(),
              "ParameterList/7/F01.02");
    EXPECT_EQ(row->ValueCell()->GetBorderColor().rgba(), 0x000000FFu);
}

TEST_F(ParameterRows, SelectListEntriesMakeAComboInListOrderWithTooltips) {
    auto root = MakeList();
    auto* list = dynamic_cast<ui::List*>(root.get());
    ListOption* row = AddRow(*list, "F00.00");
    auto* combo = dynamic_cast<ui::ComboBox*>(row->ValueCell());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), 3);
    EXPECT_EQ(combo->GetItemAt(0)->GetText(), "0: Vector");
    EXPECT_EQ(combo->GetItemAt(2)->GetText(), "2: Closed loop");
    EXPECT_EQ(combo->GetItemAt(1)->GetToolTip(), "1: V/F");
}

TEST_F(ParameterRows, CellsAreCentredAndLabelsInsetInTheirColumns) {
    auto root = MakeList();
    auto* list = dynamic_cast<ui::List*>(root.get());
    root->SetPos(QRect(0, 0, 1300, 400));
    ListOption* row = AddRow(*list, "F01.02");
    list->LayoutNow();
    row->LayoutNow();
    const std::vector<QRect> spans = row->GetColumnSpans();
    ASSERT_EQ(spans.size(), 11u);
    ASSERT_EQ(row->height(), ListOption::kRowHeight);

    const QRect check = row->GetItemAt(ListOption::kCheckBox)->GetPos();
    EXPECT_EQ(check, QRect(spans[0].left() + 42, 22, 16, 16));
    const QRect code = row->GetItemAt(ListOption::kCodeLabel)->GetPos();
    EXPECT_EQ(code, QRect(spans[1].left() + 5, 15, 90, 30));
    const QRect name = row->GetItemAt(ListOption::kNameLabel)->GetPos();
    EXPECT_EQ(name, QRect(spans[2].left() + 5, 18, 90, 24));
    // The value cell is wider than its column: it reaches past both edges by half the difference.
    const QRect cell = row->ValueCell()->GetPos();
    EXPECT_EQ(cell, QRect(spans[3].left() - 10, 18, 180, 24));
    const QRect read = row->GetItemAt(ListOption::kReadButton)->GetPos();
    EXPECT_EQ(read, QRect(spans[4].left() + 12, 18, 75, 24));
}

// Rows outside the list's visible area get their children only when they come into view.
TEST_F(ParameterRows, RowsGetTheirChildrenWhenTheyComeIntoView) {
    auto root = MakeList();
    auto* list = dynamic_cast<ui::List*>(root.get());
    root->SetPos(QRect(0, 0, 1300, 400));
    std::vector<ListOption*> rows;
    for (int i = 0; i < 40; ++i) rows.push_back(AddRow(*list, "F01.02"));
    list->LayoutNow();

    EXPECT_TRUE(rows.front()->HasChildren());
    EXPECT_FALSE(rows.back()->HasChildren());
    EXPECT_FALSE(rows[20]->HasChildren());
    EXPECT_EQ(rows.front()->ValueCell()->accessibleDescription(), "ParameterList/7/F01.02");

    list->SetScrollPos(QSize(0, list->GetBody()->GetScrollRange().height()));
    EXPECT_TRUE(rows.back()->HasChildren());
    EXPECT_FALSE(rows[20]->HasChildren());
    // Asking for a child by index or the value cell by name creates them too.
    EXPECT_EQ(rows[20]->GetItemAt(ListOption::kCodeLabel)->GetText(), "F01.02");
    EXPECT_FALSE(rows[21]->HasChildren());
    EXPECT_EQ(rows[21]->FindControl("ParameterList/7/F01.02"), rows[21]->ValueCell());
}

// What happens to a row before its children exist is what they show once they do, and a write
// carries the same value either way.
TEST_F(ParameterRows, StateSetBeforeTheChildrenExistReachesThem) {
    struct Case {
        const char* name;
        const char* functionCode;
        int32_t answer;
        QString shown;    // text of the value cell afterwards
        bool writable;    // whether a write would be sent
        int32_t written;  // the raw value it would carry
    };
    const Case cases[] = {
        {"EditNeverAnswered", "F01.02", -1, "", false, 0},
        {"EditAnswered", "F01.02", 321, "321", true, 321},
        {"ScaledEditAnswered", "F00.01", 125, "12.5", true, 125},
        {"ComboAnswered", "F00.00", 2, "2: Closed loop", true, 2},
        {"ComboAnswerBeyondItsEntries", "F00.00", 3, "0: Vector", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = MakeList();
        auto* list = dynamic_cast<ui::List*>(root.get());
        ListOption* row = AddRow(*list, c.functionCode);  // never laid out: no children yet
        ASSERT_FALSE(row->HasChildren());
        row->SetTicked(true);
        row->SetRowControlsEnabled(false);
        if (c.answer >= 0) {
            row->SetRegister(c.answer);
            row->ShowAnswer(c.answer);
        }
        EXPECT_TRUE(row->IsTicked());
        EXPECT_EQ(row->FunctionCode(), c.functionCode);
        const WriteValue before = row->ValueToWrite();
        ASSERT_FALSE(row->HasChildren());

        EXPECT_EQ(row->ValueCell()->GetText(), c.shown);
        EXPECT_TRUE(row->HasChildren());
        EXPECT_TRUE(row->IsTicked());
        for (int child : {ListOption::kCheckBox, ListOption::kReadButton, ListOption::kWriteButton}) {
            EXPECT_FALSE(row->Child(child)->IsEnabled()) << "child " << child;
        }
        EXPECT_TRUE(row->Child(ListOption::kDetailButton)->IsEnabled());
        const WriteValue after = row->ValueToWrite();
        EXPECT_EQ(before.ok, c.writable);
        EXPECT_EQ(after.ok, c.writable);
        if (c.writable) {
            EXPECT_EQ(before.raw, c.written);
            EXPECT_EQ(after.raw, c.written);
        }
    }
}

TEST_F(ParameterRows, ImportRowSelectsTheImportedEntryOrTheFirst) {
    const ParameterRecord* record = device.FindParameter(std::string_view("F00.00"));
    struct Case {
        int32_t imported;
        int selected;
    };
    for (const Case c : {Case{2, 2}, Case{3, 0}, Case{-1, 0}}) {
        ParameterInputItem item;
        item.SetRegisterAddr(0);
        item.SetRegister(c.imported);
        item.BuildRow(device, *record);
        ASSERT_EQ(item.GetCount(), 3);
        auto* combo = dynamic_cast<ui::ComboBox*>(item.ValueCell());
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->GetCurSel(), c.selected) << "imported " << c.imported;
        EXPECT_EQ(combo->GetName(), "ParameterImport/F00.00");
        EXPECT_TRUE(item.GetFormatCode().empty());  // the caller sets the format fields
    }
}

TEST_F(ParameterRows, TreeHasAGroupNodePerGroupAndAChildPerFunctionCode) {
    device.FindParameter(std::string_view("F01.03"))->lastValue = 77;
    ui::TreeView tree;
    tree.SetDelayedDestroy(false);
    BuildParameterTree(tree, device);
    std::vector<ui::TreeNode*> groups = tree.GetRootNodes();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->GetText(), "F00");
    EXPECT_FALSE(groups[0]->IsExpanded());
    ASSERT_EQ(groups[1]->GetCountChild(), 2);
    ui::TreeNode* f0103 = groups[1]->GetChildNode(1);
    EXPECT_EQ(f0103->GetText(), "F01.03 Name of F01.03");
    EXPECT_EQ(f0103->GetRegisterAddr(), 0x103u);
    EXPECT_EQ(f0103->GetTag(), 77u);

    BuildParameterTree(tree, device, TreeTextStyle::TwoBlanks);
    groups = tree.GetRootNodes();
    ASSERT_EQ(groups.size(), 2u);  // rebuilt, not appended
    EXPECT_EQ(groups[0]->GetChildNode(0)->GetText(), "F00.00  Name of F00.00");
}

TEST_F(ParameterRows, StationWithoutGroupsGivesAnEmptyTree) {
    DeviceData empty;
    ui::TreeView tree;
    tree.SetDelayedDestroy(false);
    BuildParameterTree(tree, empty);
    EXPECT_EQ(tree.GetCount(), 0);
}

}  // namespace
