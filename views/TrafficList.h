#pragma once

#include <QStringList>
#include <cstdint>
#include <deque>
#include <vector>

#include "ui/Container.h"

class ColumnRow;
class QScrollBar;
class TrafficHistory;
struct TrafficFrame;

// The live list of recorded frames. It holds no widget per frame: a fixed set of row controls, as many
// as fit, shows the frames from the scroll position down, and only those rows are on the accessibility
// bus ("Traffic/<sequence>", named by their whole line). While the view is at its end, new frames keep
// it there; once the user scrolls up it stays on the frames shown. The skin gives the column captions
// ("columns") and the verdict words ("verdicts"), both separated by "|".
class TrafficList : public ui::Container {
public:
    static constexpr int kRowHeight = 22;

    struct Filter {
        int station = -1;  // -1: every station
        bool errorsOnly = false;
        bool Matches(const TrafficFrame& frame) const;
    };

    TrafficList();
    ~TrafficList() override;

    QString GetClass() const override { return QStringLiteral("TrafficListUI"); }
    void SetAttribute(const QString& attribute, const QString& value) override;

    void SetHistory(const TrafficHistory* history);
    void SetFilter(const Filter& filter);
    const Filter& GetFilter() const { return filter; }
    // The history has new frames (and may have overwritten old ones).
    void OnFramesAdded();
    // The history was cleared.
    void OnCleared();

    // The indices in the history of the frames the filter lets through, oldest first.
    std::vector<uint64_t> ShownIndices() const { return {shown.begin(), shown.end()}; }
    std::size_t ShownCount() const { return shown.size(); }
    int TopRow() const;
    void ScrollToRow(int row);
    int VisibleRows() const { return static_cast<int>(rows.size()); }
    QScrollBar* ScrollBar() const { return scrollBar; }
    // The row control that shows the frame with the sequence number, if it is in view.
    ColumnRow* RowOf(uint64_t sequence) const;
    const QStringList& VerdictNames() const { return verdictNames; }

protected:
    void LayoutChildren() override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AddIndex(uint64_t index);
    void UpdateRange(bool keepAtEnd);
    void FillRows();

    const TrafficHistory* history = nullptr;
    Filter filter;
    std::deque<uint64_t> shown;
    uint64_t scannedEnd = 0;  // history indices below this have been offered to the filter
    QStringList verdictNames;
    ColumnRow* header = nullptr;
    std::vector<ColumnRow*> rows;
    QScrollBar* scrollBar = nullptr;
};

// The column widths of the traffic list (0: the meaning takes the rest).
std::vector<int> TrafficColumnWidths();
