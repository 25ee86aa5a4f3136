#pragma once

#include <QStringList>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ui/Button.h"
#include "ui/Container.h"

class ColumnRow;
class MatrixValues;
class QScrollBar;

// One value cell of the matrix: a button whose press selects it. Its control name is
// "Matrix/<code>/<station>"; its spoken name is the value followed by its marks in words.
class MatrixCell : public ui::Button {
public:
    static const QColor kDiffersColor;
    static const QColor kNonDefaultColor;

    QString GetClass() const override { return QStringLiteral("MatrixCellUI"); }
    void SetMarks(bool differsFromRow, bool nonDefault, bool selected);
    bool DiffersFromRow() const { return differs; }
    bool NonDefault() const { return nonDefault; }
    bool IsSelectedCell() const { return selected; }
    // Keys the cell does not take itself (arrows, Enter, the menu key) go here.
    void SetKeyHook(std::function<bool(QKeyEvent*)> hook) { keyHook = std::move(hook); }
    void SetMenuHook(std::function<void()> hook) { menuHook = std::move(hook); }

protected:
    void PaintBkColor(QPainter& painter) override;
    void PaintText(QPainter& painter) override;
    void PaintBorder(QPainter& painter) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool differs = false;
    bool nonDefault = false;
    bool selected = false;
    std::function<bool(QKeyEvent*)> keyHook;
    std::function<void()> menuHook;
};

// The parameter matrix: one row per function code (code and name), one column per station. It builds
// controls only for the rows in view, so a database of hundreds of codes costs a screenful of cells; only
// those cells are on the accessibility bus. A press selects a cell; the arrows move the selection, Enter
// or the menu key (or a right click) asks for the cell's menu. The skin gives the captions ("columns":
// code and name; "station": the station column caption with %1) and the words of the marks ("marks":
// differs from the row, not default, not read; separated by "|").
class MatrixGrid : public ui::Container {
public:
    static constexpr int kRowHeight = 24;
    static constexpr int kCodeWidth = 80;
    static constexpr int kNameWidth = 200;
    static constexpr int kMinCellWidth = 80;

    struct Hooks {
        // The display text of a raw value of the model row.
        std::function<QString(std::size_t row, int32_t raw)> valueText;
        // The selected cell's menu is asked for, at the global point.
        std::function<void(const QPoint& at)> openMenu;
    };

    MatrixGrid();
    ~MatrixGrid() override;

    QString GetClass() const override { return QStringLiteral("MatrixGridUI"); }
    void SetAttribute(const QString& attribute, const QString& value) override;
    void SetHooks(Hooks value) { hooks = std::move(value); }

    // The model and the rows of it to show, in order; the grid keeps the pointer.
    void Show(const MatrixValues* values, std::vector<std::size_t> shownRows);
    // The model's values changed: the cells in view show them again.
    void Refresh();

    const std::vector<std::size_t>& ShownRows() const { return shown; }
    int TopRow() const;
    void ScrollToRow(int shownIndex);
    int VisibleRows() const { return static_cast<int>(rows.size()); }
    QScrollBar* ScrollBar() const { return scrollBar; }

    // The selected cell as (model row, column), if any.
    std::optional<std::pair<std::size_t, std::size_t>> Selected() const;
    // Selects the cell and scrolls it into view; false when the row is not shown.
    bool Select(std::size_t row, std::size_t column);
    // Moves the selection by rows and columns within the shown rows.
    void MoveSelection(int rowStep, int columnStep);
    // The cell control of the model row and column, if in view.
    MatrixCell* CellOf(std::size_t row, std::size_t column) const;
    const QStringList& MarkWords() const { return markWords; }

    static QString CellName(const QString& code, int32_t station);

protected:
    void LayoutChildren() override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct RowControls {
        ColumnRow* label = nullptr;
        std::vector<MatrixCell*> cells;
    };

    void BuildRows(int count);
    void ClearRows();
    void DropLastRow();
    void FillRows();
    void FillCell(MatrixCell* cell, std::size_t row, std::size_t column);
    void UpdateRange();
    int CellWidth() const;
    void SelectCell(MatrixCell* cell);
    bool OnCellKey(QKeyEvent* event);
    void OpenMenuAt(MatrixCell* cell);

    const MatrixValues* values = nullptr;
    std::vector<std::size_t> shown;
    Hooks hooks;
    QStringList captions;
    QString stationCaption = QStringLiteral("%1");
    QStringList markWords;
    ColumnRow* header = nullptr;
    std::vector<RowControls> rows;
    QScrollBar* scrollBar = nullptr;
    std::optional<std::pair<std::size_t, std::size_t>> selected;
};
