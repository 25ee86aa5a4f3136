/*
 * Draws one table line as left-aligned texts inside a single control, without a child control per
 * cell. The setters store widths, texts and background and ask for a repaint; the paint methods
 * then work out the cell rectangles afresh from those widths and the current size.
 */
#include "views/ColumnRow.h"

#include <QFontMetrics>
#include <QPainter>
#include <numeric>

namespace {

constexpr int kCellPadding = 4;

}  // namespace

QStringList SplitCaptions(const QString& value) {
    return value.split(QLatin1Char('|'));
}

void ColumnRow::SetColumns(std::vector<int> value) {
    widths = std::move(value);
    update();
}

void ColumnRow::SetCells(const QStringList& value) {
    if (value == cells) return;
    cells = value;
    SetSpokenName(cells.join(QLatin1Char(' ')).simplified());
    update();
}

void ColumnRow::SetRowColor(const QColor& color) {
    if (color == rowColor) return;
    rowColor = color;
    update();
}

void ColumnRow::PaintBkColor(QPainter& painter) {
    if (rowColor.isValid()) {
        painter.fillRect(rect(), rowColor);
        return;
    }
    ui::ListLabelElement::PaintBkColor(painter);
}

void ColumnRow::PaintText(QPainter& painter) {
    const int fixed = std::accumulate(widths.begin(), widths.end(), 0);
    const int stretch = std::max(0, width() - fixed);
    const QFontMetrics metrics(font());
    painter.setFont(font());
    painter.setPen(GetTextColor());
    int x = 0;
    for (int column = 0; column < cells.size(); ++column) {
        // A width of 0, or a cell with no width given, takes what the fixed widths leave: 180, 60,
        // 60 and 0 in a row of 500 pixels give the last cell 200.
        const int columnWidth = column < static_cast<int>(widths.size()) ? (widths[column] > 0 ? widths[column] : stretch)
                                                                          : stretch;
        const QRect cell(x + kCellPadding, 0, columnWidth - 2 * kCellPadding, height());
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(cells[column], Qt::ElideRight, cell.width()));
        x += columnWidth;
    }
}
