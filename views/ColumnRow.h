#pragma once

#include <QColor>
#include <QStringList>
#include <vector>

#include "ui/ListLabelElement.h"

// One line of a table drawn as columns in a single control: the traffic list's rows and the health
// table's. Its spoken name is the whole line, so a screen reader reads every column.
class ColumnRow : public ui::ListLabelElement {
public:
    QString GetClass() const override { return QStringLiteral("ColumnRowUI"); }

    // Widths in pixels; a width of 0 takes what the others leave (at most one such column).
    void SetColumns(std::vector<int> widths);
    void SetCells(const QStringList& cells);
    const QStringList& Cells() const { return cells; }
    // The line's background; an invalid colour leaves the control's own.
    void SetRowColor(const QColor& color);
    QColor RowColor() const { return rowColor; }

protected:
    void PaintBkColor(QPainter& painter) override;
    void PaintText(QPainter& painter) override;

private:
    std::vector<int> widths;
    QStringList cells;
    QColor rowColor;
};

// The texts of a skin attribute that lists captions separated by "|".
QStringList SplitCaptions(const QString& value);
