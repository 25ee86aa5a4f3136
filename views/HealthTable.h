#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "comm/StationHealth.h"
#include "ui/Container.h"

class ColumnRow;

// The link health of every station seen, one row each ("TrafficHealth/<station>", named by its whole
// line): requests, answers, no answers, check-word errors, refusals, the last, mean, 95th percentile and
// longest response in ms, and the answered share of the last exchanges. The skin gives the column
// captions ("columns", separated by "|").
class HealthTable : public ui::Container {
public:
    static constexpr int kRowHeight = 22;

    HealthTable();

    QString GetClass() const override { return QStringLiteral("HealthTableUI"); }
    void SetAttribute(const QString& attribute, const QString& value) override;

    void Show(const std::vector<std::pair<uint8_t, HealthFigures>>& stations);
    int RowCount() const { return static_cast<int>(rows.size()); }
    ColumnRow* RowOf(uint8_t station) const;

protected:
    void LayoutChildren() override;

private:
    ColumnRow* header = nullptr;
    std::vector<ColumnRow*> rows;
};

// The cells of a station's health row.
QStringList HealthCells(uint8_t station, const HealthFigures& figures);
