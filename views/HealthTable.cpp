/*
 * Shows one row of link figures per station below a header that stays in place. Show matches the
 * number of row controls to the stations, renames and refills them by position, and schedules a
 * layout; LayoutChildren then places them, shifted by the scroll offset. A row belongs to a
 * station only until the next Show, so look it up by name through RowOf.
 */
#include "views/HealthTable.h"

#include "views/ColumnRow.h"

namespace {

const QColor kHeaderColor(0xE6, 0xEB, 0xF1);

std::vector<int> HealthColumnWidths() {
    return {60, 80, 80, 90, 80, 80, 70, 70, 70, 70, 0};
}

// The figures are kept in microseconds: 1234 is shown as "1.2".
QString Ms(int64_t us) {
    return QString::number(static_cast<double>(us) / 1000.0, 'f', 1);
}

}  // namespace

// The eleven cells have to stay in the order of HealthColumnWidths, since a cell is matched to its
// width by position.
QStringList HealthCells(uint8_t station, const HealthFigures& figures) {
    return {QString::number(station),           QString::number(figures.requests),
            QString::number(figures.answers),   QString::number(figures.noAnswers),
            QString::number(figures.crcErrors), QString::number(figures.exceptions),
            Ms(figures.lastUs),                 Ms(figures.meanUs),
            Ms(figures.p95Us),                  Ms(figures.maxUs),
            QString::number(figures.answeredPercent)};
}

HealthTable::HealthTable() {
    header = new ColumnRow;
    header->SetColumns(HealthColumnWidths());
    header->SetRowColor(kHeaderColor);
    header->SetName(QStringLiteral("TrafficHealthHeader"));
    Add(header);
    EnableScrollBar(true);
}

void HealthTable::SetAttribute(const QString& attribute, const QString& value) {
    if (attribute == QLatin1String("columns")) {
        header->SetCells(SplitCaptions(value));
    } else {
        ui::Container::SetAttribute(attribute, value);
    }
}

void HealthTable::Show(const std::vector<std::pair<uint8_t, HealthFigures>>& stations) {
    while (rows.size() > stations.size()) {
        Remove(rows.back());
        rows.pop_back();
    }
    while (rows.size() < stations.size()) {
        auto* row = new ColumnRow;
        row->SetColumns(HealthColumnWidths());
        Add(row);
        rows.push_back(row);
    }
    for (std::size_t i = 0; i < stations.size(); ++i) {
        rows[i]->SetName(QStringLiteral("TrafficHealth/%1").arg(stations[i].first));
        rows[i]->SetCells(HealthCells(stations[i].first, stations[i].second));
    }
    ScheduleLayout();
}

ColumnRow* HealthTable::RowOf(uint8_t station) const {
    const QString name = QStringLiteral("TrafficHealth/%1").arg(station);
    for (ColumnRow* row : rows) {
        if (row->GetName() == name) return row;
    }
    return nullptr;
}

void HealthTable::LayoutChildren() {
    // The header counts as one more row, so 5 stations need 22 * 6 = 132 pixels. Only the rows are
    // moved by the offset.
    const int offset = UpdateScrollRange(kRowHeight * (static_cast<int>(rows.size()) + 1));
    const QRect content = ContentRect();
    header->SetPos(QRect(content.left(), content.top(), content.width(), kRowHeight));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i]->SetPos(QRect(content.left(), content.top() + kRowHeight * static_cast<int>(i + 1) - offset,
                              content.width(), kRowHeight));
    }
    // Scrolled rows slide over the header's place, so the header has to lie on top.
    header->raise();
}
