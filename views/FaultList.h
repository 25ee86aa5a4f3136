#pragma once

#include <QStringList>
#include <memory>
#include <vector>

#include "layers/FaultHistory.h"
#include "ui/Container.h"

class ColumnRow;
class QScrollBar;

// The compact list of a fault history on the monitor page, newest first. Like the traffic list it holds a
// fixed set of row controls, as many as fit, filled from the scroll position down; only those rows are on
// the accessibility bus ("FaultHistory/<entry's sequence number>", named by their whole line). The skin
// gives the column captions ("columns", separated by "|") and the notice shown in the bottom row once the
// history has dropped older entries ("dropped": "%1" the number dropped, "%2" the number kept); the notice
// row is on the accessibility bus as "FaultHistoryDropped". The list is a keyboard stop: the arrow keys,
// Page Up/Down, Home and End scroll it.
class FaultList : public ui::Container {
public:
    static constexpr int kRowHeight = 22;

    FaultList();
    ~FaultList() override;

    QString GetClass() const override { return QStringLiteral("FaultListUI"); }
    void SetAttribute(const QString& attribute, const QString& value) override;

    // The history the list shows; Refresh reads it again.
    void SetHistory(std::shared_ptr<const FaultHistory> history);
    // Shows the history's entries when they changed since the last look.
    void Refresh();
    // Shows these entries (oldest first, as the history gives them); the newest comes at the top.
    void Show(std::vector<FaultEntry> entries, uint64_t dropped = 0);
    std::size_t EntryCount() const { return entries.size(); }
    uint64_t DroppedCount() const { return dropped; }
    // The notice row, shown only while older entries have been dropped.
    ColumnRow* DroppedNotice() const { return notice; }
    int VisibleRows() const { return static_cast<int>(rows.size()); }
    QScrollBar* ScrollBar() const { return scrollBar; }
    // The row control that shows the entry with the sequence number, if it is in view.
    ColumnRow* RowOf(uint64_t sequence) const;

protected:
    void LayoutChildren() override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateRange();
    void FillRows();
    void ShowNotice();

    std::shared_ptr<const FaultHistory> history;
    uint64_t shownVersion = 0;
    std::vector<FaultEntry> entries;
    uint64_t dropped = 0;
    QString droppedText;
    ColumnRow* header = nullptr;
    ColumnRow* notice = nullptr;
    std::vector<ColumnRow*> rows;
    QScrollBar* scrollBar = nullptr;
};

// The column widths of the fault list (0: the text takes the rest).
std::vector<int> FaultColumnWidths();
// The cells of one entry: time, station, code, text.
QStringList FaultCells(const FaultEntry& entry);
