#pragma once

#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <vector>

#include "comm/StationHealth.h"
#include "ui/Container.h"

class ColumnRow;
class NetBus;
class QScrollBar;
class StationIcon;

// What one line of the station table shows: read from a station icon of the bus view.
struct StationLine {
    StationIcon* icon = nullptr;  // compared, never kept past the refresh that read it
    int32_t address = 0;
    QString type;
    bool online = false;
    bool hasHealth = false;  // an exchange with the station has ended
    HealthFigures health;
    QString name;
};

// The stations of the bus view as a compact table, one line per station icon: address, type, online
// state, link health and name. Like the traffic list it holds no widget per station: as many row
// controls as fit show the lines from the scroll position down ("Stations/<address>", named by their
// whole line). While shown it reads the icons again every kRefreshMs, so stations added, removed or
// re-addressed and their online words and health show without being told. A line is selected with the
// mouse or Up/Down/Home/End/PageUp/PageDown; Enter and Space make its station the selected one as a
// press on its icon does, and the right button, the menu key and Shift+F10 open the icon's context menu.
// A click on a column caption or Ctrl+1 to Ctrl+5 sorts by that column (again: the other way round);
// Ctrl+0 goes back to the bus order. The skin gives the captions ("columns"), the online words
// ("states", online first) and the table's spoken name ("caption").
class StationTable : public ui::Container {
public:
    static constexpr int kRowHeight = 22;
    static constexpr int kRefreshMs = 250;
    static constexpr int kColumnCount = 5;
    static constexpr int kBusOrder = -1;
    enum Column { kAddressColumn, kTypeColumn, kOnlineColumn, kHealthColumn, kNameColumn };

    StationTable();
    ~StationTable() override;

    QString GetClass() const override { return QStringLiteral("StationTableUI"); }
    void SetAttribute(const QString& attribute, const QString& value) override;

    void SetBus(NetBus* value);
    // Reads the bus view's icons again and shows them.
    void Refresh();

    int LineCount() const { return static_cast<int>(lines.size()); }
    const StationLine& LineAt(int line) const { return lines[static_cast<std::size_t>(line)]; }
    QStringList CellsOf(const StationLine& line) const;

    // column kBusOrder: the icons' order. The same column again turns the order round.
    void SortBy(int column);
    int SortColumn() const { return sortColumn; }
    bool SortsDescending() const { return descending; }

    int SelectedLine() const { return selected; }
    void SelectLine(int line);
    int TopLine() const;
    int VisibleRows() const { return static_cast<int>(rows.size()); }
    // The row control that shows the station, if it is in view.
    ColumnRow* RowOf(int32_t address) const;
    ColumnRow* Header() const { return header; }

protected:
    void LayoutChildren() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SortLines();
    void ShowHeader();
    void UpdateRange();
    void FillRows();
    void EnsureVisible(int line);
    int ColumnAt(int x) const;
    int LineAtY(int y) const;
    // The selected line's icon while the bus view still holds it.
    StationIcon* SelectedIcon() const;
    void ChooseSelected();
    void OpenMenuOfSelected(const QPoint& at);
    QPoint CentreOfSelected() const;

    NetBus* bus = nullptr;
    std::vector<StationLine> lines;
    int sortColumn = kBusOrder;
    bool descending = false;
    int selected = -1;
    QStringList captions;
    QStringList stateWords{QStringLiteral("Online"), QStringLiteral("Offline")};
    ColumnRow* header = nullptr;
    std::vector<ColumnRow*> rows;
    QScrollBar* scrollBar = nullptr;
    QTimer refreshTimer;
};

// The column widths of the station table (0: the name takes the rest).
std::vector<int> StationColumnWidths();
