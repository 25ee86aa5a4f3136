/*
 * Checks the matrix of parameter values, with codes as rows and stations as columns, first as
 * plain data and then on screen. OneRow and FourRows fill a MatrixValues for the tests of marks,
 * filters and refused values. MatrixGridTest lays a MatrixGrid over 300 codes, finds its cells by
 * name and drives it by mouse, keys and scroll bar. The grid works on the matrix it was given by
 * pointer, so a test that changes the matrix calls Refresh before it looks at the cells.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestApplication.h"
#include "views/MatrixGrid.h"
#include "views/MatrixValues.h"

namespace {

using Values = std::vector<std::optional<int32_t>>;

// A matrix of one code (register 0x100, default 50) over as many stations as the case has values.
MatrixValues OneRow(const Values& cells) {
    MatrixValues matrix;
    std::vector<int32_t> stations;
    // Stations are numbered from 1, so column 0 is station 1.
    for (std::size_t i = 0; i < cells.size(); ++i) stations.push_back(static_cast<int32_t>(i) + 1);
    matrix.Reset({{"F00.01", "Frequency", 0x100, 50}}, stations);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // A cell without a value is never set, which is how the matrix knows it as unread; no
        // number stands for "unread".
        if (cells[i]) matrix.SetValue(stations[i], 0x100, *cells[i]);
    }
    return matrix;
}

struct MarkCase {
    const char* name;
    Values cells;
    std::optional<int32_t> rowValue;
    std::vector<bool> differsFromRow;
    std::vector<bool> nonDefault;
};

// The row value is the most frequent value read. In {60, 50} both occur once and the default 50
// wins, so the 60 is marked. In {70, 60, 60, 70} both occur twice and neither is the default, so
// the leftmost, 70, wins and the two 60s are marked. An unread cell gets neither mark.
const MarkCase kMarkCases[] = {
    {"all alike at default", {50, 50, 50}, 50, {false, false, false}, {false, false, false}},
    {"one differs", {50, 60, 50}, 50, {false, true, false}, {false, true, false}},
    {"majority off default", {60, 60, 50}, 60, {false, false, true}, {true, true, false}},
    {"tie with the default wins", {60, 50}, 50, {true, false}, {true, false}},
    {"tie without the default: leftmost", {70, 60, 60, 70}, 70, {false, true, true, false}, {true, true, true, true}},
    {"unread cells count for nothing", {std::nullopt, 60, std::nullopt}, 60, {false, false, false}, {false, true, false}},
    {"nothing read", {std::nullopt, std::nullopt}, std::nullopt, {false, false}, {false, false}},
};

class MatrixMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MatrixMarks, MostCommonValueAndDefault) {
    const MarkCase& c = GetParam();
    const MatrixValues matrix = OneRow(c.cells);
    EXPECT_EQ(matrix.RowValue(0), c.rowValue);
    for (std::size_t column = 0; column < c.cells.size(); ++column) {
        EXPECT_EQ(matrix.DiffersFromRow(0, column), c.differsFromRow[column]) << "column " << column;
        EXPECT_EQ(matrix.DiffersFromDefault(0, column), c.nonDefault[column]) << "column " << column;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MatrixMarks, ::testing::ValuesIn(kMarkCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so each other character becomes an underscore. The names
                             // must still differ from each other afterwards.
                             for (char& c : name) {
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// Four codes of two groups over two stations: alike at default, alike off default, different, unread.
MatrixValues FourRows() {
    MatrixValues matrix;
    matrix.Reset({{"F00.00", "A", 0, 1}, {"F00.01", "B", 1, 1}, {"F01.00", "C", 0x100, 1}, {"F01.01", "D", 0x101, 1}},
                 {3, 7});
    // Row 0 gets 1 at both stations, its default, and row 1 gets 5 at both. Row 2 then gets 1 and
    // 2, and row 3 is left unread.
    for (int32_t station : {3, 7}) {
        matrix.SetValue(station, 0, 1);
        matrix.SetValue(station, 1, 5);
    }
    matrix.SetValue(3, 0x100, 1);
    matrix.SetValue(7, 0x100, 2);
    return matrix;
}

TEST(MatrixFilter, DifferencesNonDefaultAndGroupCombine) {
    const MatrixValues matrix = FourRows();
    struct Case {
        MatrixValues::Filter filter;
        std::vector<std::size_t> rows;
    };
    // The conditions narrow each other. Row 2 passes the non-default filter because one cell, the
    // 2 of station 7, is enough. Row 3 has no values, so it passes neither mark filter but stays
    // when just its group F01 is asked for.
    const Case cases[] = {
        {{false, false, ""}, {0, 1, 2, 3}},
        {{true, false, ""}, {2}},
        {{false, true, ""}, {1, 2}},
        {{true, true, ""}, {2}},
        {{false, false, "F01"}, {2, 3}},
        {{false, true, "F00"}, {1}},
        {{true, false, "F00"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matrix.ShownRows(c.filter), c.rows)
            << c.filter.onlyDifferences << c.filter.onlyNonDefault << c.filter.groupCode;
    }
}

TEST(MatrixValuesTest, ValuesOfUnknownStationsOrCodesAreRefusedAndClearing) {
    MatrixValues matrix = FourRows();
    // The matrix knows stations 3 and 7, so a value for 9 is refused, as is one for a register
    // that no code has.
    EXPECT_FALSE(matrix.SetValue(9, 0, 4));
    EXPECT_FALSE(matrix.SetValue(3, 0x999, 4));
    // Stations and registers address a cell here, while Value takes row and column: station 7 with
    // register 0x100 is row 2, column 1. Only station 3's value is left in that row, and one value
    // cannot differ from itself.
    matrix.ClearValue(7, 0x100);
    EXPECT_FALSE(matrix.Value(2, 1));
    EXPECT_FALSE(matrix.RowHasDifferences(2));
    matrix.ClearValues();
    EXPECT_FALSE(matrix.Value(1, 0));
}

// A grid of 300 codes over three stations in a small window.
class MatrixGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        host = std::make_unique<QWidget>();
        grid = new MatrixGrid;
        std::vector<MatrixValues::Code> codes;
        for (int i = 0; i < 300; ++i) {
            // The index splits into group and number, two digits each: 0 becomes F00.00 and 299
            // becomes F02.99. The index is also the register address, and 10 is the default.
            codes.push_back({QStringLiteral("F%1.%2").arg(i / 100, 2, 10, QLatin1Char('0')).arg(i % 100, 2, 10, QLatin1Char('0')).toStdString(),
                             "Code " + std::to_string(i), i, 10});
        }
        matrix.Reset(std::move(codes), {1, 2, 3});
        for (int32_t station : {1, 2, 3}) {
            for (int i = 0; i < 300; ++i) matrix.SetValue(station, i, 10);
        }
        // The one odd value: station 2 at register 1, which is row 1, column 1, named
        // "Matrix/F00.01/2".
        matrix.SetValue(2, 1, 20);
        grid->SetAttribute(QStringLiteral("columns"), QStringLiteral("Code|Name"));
        grid->SetAttribute(QStringLiteral("station"), QStringLiteral("Station %1"));
        // The three texts are spoken after a cell's value, in this order of meaning: unlike the
        // row, unlike the default, unread.
        grid->SetAttribute(QStringLiteral("marks"), QStringLiteral("differs from the row|not default|not read"));
        MatrixGrid::Hooks hooks;
        hooks.valueText = [](std::size_t, int32_t raw) { return QStringLiteral("%1.0 Hz").arg(raw); };
        hooks.openMenu = [this](const QPoint&) { ++menusOpened; };
        grid->SetHooks(std::move(hooks));
        grid->setParent(host.get());
        host->resize(700, 400);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        grid->Show(&matrix, matrix.ShownRows({}));
        // Room for eleven strips of 24 pixels; the tests count on ten value rows being in view.
        grid->SetPos(QRect(0, 0, 640, 24 * 11));
        grid->show();
    }
    // The cells in view (the class has no meta object of its own, so it is told apart by a cast).
    std::vector<MatrixCell*> Cells() {
        std::vector<MatrixCell*> cells;
        for (QWidget* widget : grid->findChildren<QWidget*>()) {
            // Cells hidden from the grid or without a name are passed over, so the result counts
            // just those that show a value now.
            auto* cell = dynamic_cast<MatrixCell*>(widget);
            if (cell != nullptr && cell->isVisibleTo(grid) && !cell->GetName().isEmpty()) cells.push_back(cell);
        }
        return cells;
    }
    MatrixCell* Cell(const char* name) {
        for (MatrixCell* cell : Cells()) {
            if (cell->GetName() == QLatin1String(name)) return cell;
        }
        return nullptr;
    }

    // Declared before the host so that it is destroyed after it: the host deletes the grid, which
    // was given a pointer to this matrix.
    MatrixValues matrix;
    std::unique_ptr<QWidget> host;
    MatrixGrid* grid = nullptr;  // owned by the host
    int menusOpened = 0;
};

TEST_F(MatrixGridTest, OnlyRowsInViewHaveCellsNamedByCodeAndStationWithTheirMarksSpoken) {
    EXPECT_EQ(grid->VisibleRows(), 10);
    // Ten rows in view times three stations, although the matrix has 900 values.
    EXPECT_EQ(Cells().size(), 30u);
    MatrixCell* odd = Cell("Matrix/F00.01/2");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->accessibleDescription(), QStringLiteral("Matrix/F00.01/2"));
    EXPECT_EQ(odd->accessibleName(), QStringLiteral("20.0 Hz, differs from the row, not default"));
    EXPECT_TRUE(odd->DiffersFromRow());
    EXPECT_TRUE(odd->NonDefault());
    EXPECT_EQ(Cell("Matrix/F00.01/1")->accessibleName(), QStringLiteral("10.0 Hz"));
    EXPECT_EQ(Cell("Matrix/F02.99/1"), nullptr);

    // A cell no read answered shows the dash.
    matrix.ClearValue(3, 0);
    grid->Refresh();
    EXPECT_EQ(Cell("Matrix/F00.00/3")->GetText(), QStringLiteral("—"));
    EXPECT_EQ(Cell("Matrix/F00.00/3")->accessibleName(), QStringLiteral("—, not read"));

    // After scrolling, a cell must be looked up by name again, because a row that has left the
    // view no longer has one.
    grid->ScrollBar()->setValue(grid->ScrollBar()->maximum());
    EXPECT_NE(Cell("Matrix/F02.99/3"), nullptr);
    EXPECT_EQ(Cell("Matrix/F00.01/2"), nullptr);
}

TEST_F(MatrixGridTest, ArrowsMoveTheSelectionAndEnterOrTheMenuKeyAsksForTheMenu) {
    QTest::mouseClick(Cell("Matrix/F00.00/1"), Qt::LeftButton);
    ASSERT_EQ(grid->Selected(), std::make_optional(std::make_pair<std::size_t, std::size_t>(0, 0)));
    EXPECT_TRUE(Cell("Matrix/F00.00/1")->IsSelectedCell());
    QTest::keyClick(Cell("Matrix/F00.00/1"), Qt::Key_Right);
    // Right and Down lead from row 0, column 0 to row 1, column 1. The keys go to the focused
    // widget, not to a fixed cell, since the focus moves with the selection.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(grid->Selected(), std::make_optional(std::make_pair<std::size_t, std::size_t>(1, 1)));
    EXPECT_TRUE(Cell("Matrix/F00.01/2")->IsSelectedCell());
    EXPECT_FALSE(Cell("Matrix/F00.00/1")->IsSelectedCell());

    // Down past the last row in view scrolls it in.
    for (int i = 0; i < 12; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // Twelve more steps from row 1 end at row 13, beyond the ten rows in view, so the top row must
    // have moved.
    EXPECT_EQ(grid->Selected()->first, 13u);
    EXPECT_NE(Cell("Matrix/F00.13/2"), nullptr);
    EXPECT_GT(grid->TopRow(), 0);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Menu);
    EXPECT_EQ(menusOpened, 2);
}

}  // namespace
