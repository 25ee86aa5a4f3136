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
using test_support::ValueCellTexts;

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

    ListOption* AddRow(ui::List& list, const char* functionCode) { return AddRow(list, functionCode, texts); }

    ListOption* AddRow(ui::List& list, const char* functionCode, const LanguageTable& rowTexts) {
        const ParameterRecord* record = device.FindParameter(std::string_view(functionCode));
        auto* row = new ListOption;
        row->SetRegisterAddr(static_cast<uint32_t>(record->registerAddress));
        row->SetFixedHeight(ListOption::kRowHeight);
        list.Add(row);
        row->BuildRow(device, *record, rowTexts);
        return row;
    }

    DeviceData device;
    LanguageTable texts = RowTexts();
    LanguageTable valueTexts = ValueCellTexts();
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

// The top of a child of the given height centred in a row.
int Middle(int height) {
    return (ListOption::kRowHeight - height) / 2;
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
    EXPECT_EQ(check, QRect(spans[0].left() + 42, Middle(16), 16, 16));
    const QRect code = row->GetItemAt(ListOption::kCodeLabel)->GetPos();
    EXPECT_EQ(code, QRect(spans[1].left() + 5, Middle(30), 90, 30));
    const QRect name = row->GetItemAt(ListOption::kNameLabel)->GetPos();
    EXPECT_EQ(name, QRect(spans[2].left() + 5, Middle(24), 90, 24));
    // The value cell is wider than its column: it reaches past both edges by half the difference.
    const QRect cell = row->ValueCell()->GetPos();
    EXPECT_EQ(cell, QRect(spans[3].left() - 10, Middle(24), 180, 24));
    const QRect read = row->GetItemAt(ListOption::kReadButton)->GetPos();
    EXPECT_EQ(read, QRect(spans[4].left() + 12, Middle(24), 75, 24));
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
        {"EditAnswerBeyondItsLimits", "F00.01", 600, "DataBase ERROR!", false, 0},
        {"ComboNeverAnswered", "F00.00", -1, "", false, 0},  // no entry stands in for a value
        {"ComboAnswered", "F00.00", 2, "2: Closed loop", true, 2},
        // A value that is none of the entries shows as itself and goes back unchanged.
        {"ComboAnswerBeyondItsEntries", "F00.00", 6, "6 (not in list)", true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = MakeList();
        auto* list = dynamic_cast<ui::List*>(root.get());
        ListOption* row = AddRow(*list, c.functionCode, valueTexts);  // never laid out: no children yet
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

// A row asked again and left without a clean answer shows no value (not the earlier one), has nothing to
// write, and carries the reason as its tooltip and its cell's accessible text, before and after its children
// exist; the next answer clears the reason.
TEST_F(ParameterRows, UnreadRowDropsItsEarlierValueAndCarriesTheReason) {
    struct Case {
        const char* name;
        const char* functionCode;
        int32_t earlier;
        bool childrenFirst;
    };
    const Case cases[] = {
        {"EditPending", "F01.02", 321, false},
        {"EditShown", "F01.02", 321, true},
        {"ComboPending", "F00.00", 2, false},
        {"ComboShown", "F00.00", 2, true},
    };
    const QString reason = QStringLiteral("Not read: no reliable answer (answered more than once)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = MakeList();
        auto* list = dynamic_cast<ui::List*>(root.get());
        ListOption* row = AddRow(*list, c.functionCode, valueTexts);
        if (c.childrenFirst) ASSERT_NE(row->ValueCell(), nullptr);
        row->SetRegister(c.earlier);
        row->ShowAnswer(c.earlier);
        ASSERT_TRUE(row->ValueToWrite().ok);

        row->ShowUnread(reason);
        EXPECT_EQ(row->UnreadReason(), reason);
        EXPECT_EQ(row->GetToolTip(), reason);
        EXPECT_FALSE(row->ValueToWrite().ok);
        EXPECT_TRUE(row->HoldsNoValue());
        EXPECT_FALSE(row->AnsweredAwayFromDefault());
        EXPECT_EQ(row->ValueCell()->GetText(), QString());
        EXPECT_EQ(row->ValueCell()->GetToolTip(), reason);

        row->SetRegister(c.earlier);
        row->ShowAnswer(c.earlier);
        row->ClearNotWrittenMark();
        EXPECT_TRUE(row->UnreadReason().isEmpty());
        EXPECT_TRUE(row->GetToolTip().isEmpty());
        EXPECT_TRUE(row->ValueToWrite().ok);
    }
}

TEST_F(ParameterRows, ImportRowSelectsTheImportedEntryOrShowsTheValueOutsideTheList) {
    const ParameterRecord* record = device.FindParameter(std::string_view("F00.00"));
    struct Case {
        int32_t imported;
        const char* shown;
        bool writable;
    };
    for (const Case c : {Case{2, "2: Closed loop", true}, Case{7, "7 (not in list)", true},
                         Case{99999, "99999 (not in list)", false}, Case{-1, "-1 (not in list)", false}}) {
        SCOPED_TRACE(c.imported);
        ParameterInputItem item;
        item.SetRegisterAddr(0);
        item.SetRegister(c.imported);
        item.BuildRow(device, *record, QStringLiteral("(not in list)"));
        ASSERT_EQ(item.GetCount(), 3);
        auto* combo = dynamic_cast<ui::ComboBox*>(item.ValueCell());
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->GetText(), c.shown);
        EXPECT_EQ(ListEntryCount(*combo), 3);
        // A value that is no register value can never be written back.
        const WriteValue value = ValueOfCell(combo, item);
        EXPECT_EQ(value.ok, c.writable);
        if (c.writable) {
            EXPECT_EQ(value.raw, c.imported);
        }
        EXPECT_EQ(combo->GetName(), "ParameterImport/F00.00");
        EXPECT_TRUE(item.GetFormatCode().empty());  // the caller sets the format fields
    }
}

// A write takes a typed text only when the whole of it is a valid value of the code's format within
// its limits; otherwise the box says why, nothing is sent, and the row carries the reason where the
// pointer and a screen reader find it. The same holds before and after the row's children exist.
TEST_F(ParameterRows, WriteChecksTheWholeTextAndMarksTheRowWithTheReason) {
    struct Case {
        const char* name;
        const char* functionCode;
        const char* typed;
        bool sent;
        int32_t raw;
        const char* boxAfter;
        const char* reason;  // nullptr: none
    };
    const Case cases[] = {
        {"ScaledValue", "F00.01", "12.37", true, 124, "12.4", nullptr},
        {"Letters", "F00.01", "abc", false, 0, "Input Error!", "Not written: Input Error!"},
        {"TrailingLetters", "F01.02", "12abc", false, 0, "Input Error!", "Not written: Input Error!"},
        {"DecimalComma", "F00.01", "1,5", false, 0, "Input Error!", "Not written: Input Error!"},
        {"AboveMaximum", "F01.02", "600", false, 0, "Value too large!", "Not written: Value too large!"},
        {"EmptyBox", "F01.02", "", false, 0, "", "Not written: no value."},
        {"ShowsAMessage", "F01.02", "DataBase ERROR!", false, 0, "DataBase ERROR!",
         "Not written: The value box shows \"DataBase ERROR!\"; nothing written"},
    };
    for (bool withChildren : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withChildren ? " with children" : " before children"));
            auto root = MakeList();
            auto* list = dynamic_cast<ui::List*>(root.get());
            ListOption* row = AddRow(*list, c.functionCode, valueTexts);
            if (withChildren) {
                ASSERT_NE(row->ValueCell(), nullptr);
            }
            row->SetEditText(QString::fromLatin1(c.typed));

            const WriteValue value = row->PrepareWrite();
            EXPECT_EQ(value.ok, c.sent);
            if (c.sent) {
                EXPECT_EQ(value.raw, c.raw);
            }
            ui::Control* cell = row->ValueCell();
            EXPECT_EQ(cell->GetText(), c.boxAfter);
            const QString reason = c.reason ? QString::fromLatin1(c.reason) : QString();
            EXPECT_EQ(row->NotWrittenReason(), reason);
            EXPECT_EQ(row->GetToolTip(), reason);  // the row's accessible name
            EXPECT_EQ(cell->GetToolTip(), reason);
            EXPECT_EQ(dynamic_cast<ui::Edit*>(cell)->LineEdit()->accessibleName(), reason);
            EXPECT_EQ(row->GetBkColor().rgba() == ListOption::kRefusedColor, !c.sent);

            // A valid value afterwards goes out and the reason goes away.
            row->SetEditText(QStringLiteral("5"));
            EXPECT_TRUE(row->PrepareWrite().ok);
            EXPECT_TRUE(row->NotWrittenReason().isEmpty());
            EXPECT_TRUE(cell->GetToolTip().isEmpty());
        }
    }
}

// A select-list cell never stands for a value it was not given: empty until a value comes, a value
// outside the list shown as itself, an entry the user picks sent as its index.
TEST_F(ParameterRows, SelectListCellShowsOnlyValuesItWasGiven) {
    auto root = MakeList();
    auto* list = dynamic_cast<ui::List*>(root.get());
    ListOption* row = AddRow(*list, "F00.00", valueTexts);
    auto* combo = dynamic_cast<ui::ComboBox*>(row->ValueCell());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_EQ(combo->GetText(), "");
    EXPECT_TRUE(row->HoldsNoValue());
    EXPECT_FALSE(row->PrepareWrite().ok);
    EXPECT_EQ(row->NotWrittenReason(), "Not written: no value.");
    EXPECT_EQ(combo->GetToolTip(), "Not written: no value.");

    row->ShowAnswer(6);
    EXPECT_EQ(combo->GetText(), "6 (not in list)");
    EXPECT_EQ(combo->GetCount(), 4);
    EXPECT_EQ(ListEntryCount(*combo), 3);
    EXPECT_EQ(row->CurrentValue(), 6);
    EXPECT_EQ(row->PrepareWrite().raw, 6);
    EXPECT_TRUE(row->NotWrittenReason().isEmpty());

    combo->SelectItem(1);  // the user picks an entry
    EXPECT_EQ(row->ValueToWrite().raw, 1);
    row->ShowAnswer(9);  // another value outside: one extra entry, showing the new value
    EXPECT_EQ(combo->GetCount(), 4);
    EXPECT_EQ(combo->GetText(), "9 (not in list)");
    row->ShowAnswer(2);  // a listed value: the extra entry goes
    EXPECT_EQ(combo->GetCount(), 3);
    EXPECT_EQ(combo->GetText(), "2: Closed loop");
    EXPECT_EQ(row->ValueToWrite().raw, 2);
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
