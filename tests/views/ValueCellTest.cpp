/*
 * Checks how raw register values become text in edit boxes and combo boxes, and how that content
 * becomes a raw value again. A row's format code and its raw minimum and maximum steer both
 * directions. FormatRawValue and ShowRawValue fill a control, ValidateValueText tidies typed text
 * or replaces it with a message, and ValueOfCell returns a value with an ok flag that tells
 * whether it may be written.
 */
#include <gtest/gtest.h>

#include "TestApplication.h"
#include "ui/ComboBox.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/ListLabelElement.h"
#include "views/ListOption.h"
#include "views/ValueCell.h"

namespace {

class ValueCells : public ::testing::Test {
protected:
    void SetUp() override { TestApplication(); }

    // The limits are raw register values, not displayed ones: with code "0.1" a maximum of 500
    // stands for 50.0.
    static ValueRowFields Fields(const char* code, int32_t minimum, int32_t maximum) {
        ValueRowFields fields;
        fields.SetFormatCode(code);
        fields.SetMinimumRaw(minimum);
        fields.SetMaximumRaw(maximum);
        return fields;
    }

    // The entries have no values of their own, so an entry's index is its raw value: "a" is 0 and
    // "c" is 2. The caller owns the combo.
    static ui::ComboBox* ThreeEntryCombo() {
        auto* combo = new ui::ComboBox;
        for (const char* text : {"a", "b", "c"}) {
            auto* item = new ui::ListLabelElement;
            item->SetText(QString::fromLatin1(text));
            combo->Add(item);
        }
        return combo;
    }
};

TEST_F(ValueCells, FormatRawValueShowsTheRowsRegisterInTheTarget) {
    ListOption row;
    row.SetFormatCode("0.1");
    row.SetMinimumRaw(0);
    row.SetMaximumRaw(500);
    // Code "0.1" shows tenths, so raw 123 reads 12.3. Raw 501 below is one above the maximum and
    // gives the error text instead of 50.1.
    row.SetRegister(123);
    ui::Edit edit;
    FormatRawValue(&edit, &row);
    EXPECT_EQ(edit.GetText(), "12.3");

    row.SetRegister(501);
    FormatRawValue(&edit, &row);
    EXPECT_EQ(edit.GetText(), "DataBase ERROR!");

    row.SetFormatCode("9");  // foreign: the box keeps its text
    FormatRawValue(&edit, &row);
    EXPECT_EQ(edit.GetText(), "DataBase ERROR!");

    // A source that is not a row and a missing target are both ignored, without touching the box.
    ui::Label notARow;
    edit.SetText("kept");
    FormatRawValue(&edit, &notARow);
    FormatRawValue(nullptr, &row);
    EXPECT_EQ(edit.GetText(), "kept");
}

// A value without an entry gets one extra entry behind the normal ones. The steps share one combo,
// so they also show that this entry is replaced and removed again.
TEST_F(ValueCells, ComboShowsAValueOutsideItsEntriesAsThatValue) {
    std::unique_ptr<ui::ComboBox> combo(ThreeEntryCombo());
    const ValueRowFields fields = Fields("1", 0, 2);
    combo->SelectItem(-1);
    EXPECT_FALSE(ValueOfCell(combo.get(), fields).ok);  // nothing selected: nothing to write

    ShowRawValue(combo.get(), fields, 2);
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(ValueOfCell(combo.get(), fields).raw, 2);

    // The extra entry sits at index 3, yet the cell has to return 5: the value comes from the
    // entry, not from its position.
    ShowRawValue(combo.get(), fields, 5, QStringLiteral("(outside)"));
    EXPECT_EQ(combo->GetText(), "5 (outside)");
    EXPECT_EQ(combo->GetItemAt(3)->GetToolTip(), "5 (outside)");
    EXPECT_EQ(OutsideListValue(*combo), 5);
    EXPECT_EQ(ValueOfCell(combo.get(), fields).raw, 5);

    ShowRawValue(combo.get(), fields, 70000);  // no 16-bit register value: shown, never written
    // Still 4 and not 5, because the entry for 70000 replaces the one for 5.
    EXPECT_EQ(combo->GetCount(), 4);
    EXPECT_EQ(combo->GetText(), "70000 (not in list)");
    EXPECT_FALSE(ValueOfCell(combo.get(), fields).ok);

    // Showing a listed value drops the extra entry, so the outside value cannot be picked any
    // more.
    ShowRawValue(combo.get(), fields, 0);
    EXPECT_EQ(combo->GetCount(), 3);
    EXPECT_FALSE(OutsideListValue(*combo).has_value());
    EXPECT_EQ(ValueOfCell(combo.get(), fields).raw, 0);

    ShowRawValue(combo.get(), fields, 4);
    // Clearing removes the extra entry for 4 and also leaves nothing selected.
    ClearListValue(*combo);
    EXPECT_EQ(combo->GetCount(), 3);
    EXPECT_EQ(combo->GetCurSel(), -1);
}

// The box is changed in place. With "0.1", 12.37 is rounded to 12.4, and 50.1 is raw 501, just
// above 500. Trailing letters and a decimal comma are errors rather than being cut off, while code
// "x" lets any text through.
TEST_F(ValueCells, ValidateWritesTheTidiedValueOrTheMessageIntoTheBox) {
    struct Case {
        const char* code;
        int32_t minimum;
        int32_t maximum;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"0.1", 0, 500, "12.37", "12.4"},
        {"0.1", 0, 500, "50.1", "Value too large!"},
        {"3", 0, 4095, "AB", "Input not fit!"},
        {"6", 0, 0x1F63, "12,05", "Input Error!"},
        {"1", 10, 20, "5", "Value too small!"},
        {"x", 0, 1, "anything", "anything"},
        {"0.1", 0, 500, "abc", "Input Error!"},
        {"1", 0, 500, "12abc", "Input Error!"},
        {"0.1", 0, 500, "1,5", "Input Error!"},
        // Nothing typed, or a box that already says why, stays as it is when the focus passes.
        {"1", 0, 500, "", ""},
        {"0.1", 0, 500, "DataBase ERROR!", "DataBase ERROR!"},
    };
    for (const Case& c : cases) {
        ui::Edit box;
        box.SetText(QString::fromLatin1(c.typed));
        ValidateValueText(&box, c.code, c.minimum, c.maximum);
        EXPECT_EQ(box.GetText(), QString::fromLatin1(c.shown)) << c.code << " " << c.typed;
    }
}

// The ok flag keeps unusable text apart from a real 0. The limits passed here span all 16 bits, so
// 70000 fails for its size and "12" under code "9" for its code.
TEST_F(ValueCells, WriteValueIsRefusedForTextsThatWouldBecomeZero) {
    struct Case {
        const char* code;
        const char* text;
        bool ok;
        int32_t raw;
    };
    // Code "6" packs the digits as they are read: 12.05 becomes 0x1205, not 1205.
    const Case cases[] = {
        {"1", "42", true, 42},
        {"6", "12.05", true, 0x1205},
        {"1", "", false, 0},
        {"1", "  ", false, 0},
        {"1", "Value too large!", false, 0},
        {"9", "12", false, 0},
        {"1", "12abc", false, 0},
        {"0.1", "abc", false, 0},
        {"1", "70000", false, 0},
    };
    for (const Case& c : cases) {
        ui::Edit box;
        box.SetText(QString::fromLatin1(c.text));
        const WriteValue value = ValueOfCell(&box, Fields(c.code, 0, 0xFFFF));
        EXPECT_EQ(value.ok, c.ok) << c.code << " '" << c.text << "'";
        // The raw value means something only when ok is set, so refused cases do not compare it.
        if (c.ok) {
            EXPECT_EQ(value.raw, c.raw);
        }
    }
    // A label is not an input cell, so there is nothing to write from it.
    ui::Label label;
    EXPECT_FALSE(ValueOfCell(&label, Fields("1", 0, 1)).ok);
}

}  // namespace
