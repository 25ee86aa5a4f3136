/*
 * Shows the stations of a bus as a sortable list under a header. Refresh copies each icon's state
 * into lines, sorts them and finds the selection again; FillRows then writes the slice at the
 * scroll position into a small pool of row widgets, as many as fit the height. Scrolling therefore
 * only refills rows, while the timer, which runs only while the table is shown, reads the bus
 * afresh. Mouse and keys move the selection and pass the chosen icon back to the bus, after
 * checking that it is still there.
 */
#include "views/StationTable.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <numeric>

#include "views/ColumnRow.h"
#include "views/NetBus.h"
#include "views/StationIcon.h"

namespace {

constexpr int kScrollBarWidth = 16;
constexpr int kWheelRows = 3;
constexpr int kMarkSize = 10;
constexpr int kMarkMargin = 8;
const QColor kHeaderColor(0xE6, 0xEB, 0xF1);
const QColor kSelectedColor(0xCF, 0xE8, 0xFF);
const QColor kPlainColor(0xFF, 0xFF, 0xFF);
const QColor kStripeColor(0xF6, 0xF8, 0xFA);

// The left edge and width of each column in a row of the width.
std::vector<std::pair<int, int>> ColumnSpans(int rowWidth) {
    const std::vector<int> widths = StationColumnWidths();
    const int fixed = std::accumulate(widths.begin(), widths.end(), 0);
    std::vector<std::pair<int, int>> spans;
    int x = 0;
    for (int width : widths) {
        // A width of 0 takes what the fixed columns leave: they sum to 450, so in a row of 800 the
        // last column starts at 450 and is 350 wide. A row narrower than 450 gives it 0.
        const int span = width > 0 ? width : std::max(0, rowWidth - fixed);
        spans.emplace_back(x, span);
        x += span;
    }
    return spans;
}

// A station line: its health cell carries the mark's colour as a small square at its right end.
class StationRow : public ColumnRow {
public:
    void SetMarkColor(const QColor& color) {
        // FillRows sets the colour on every refresh, so an unchanged one must not cause a repaint.
        if (color == markColor) return;
        markColor = color;
        update();
    }
    QColor MarkColor() const { return markColor; }

protected:
    void PaintText(QPainter& painter) override {
        ColumnRow::PaintText(painter);
        // An invalid colour stands for a station without health figures and draws no mark.
        if (!markColor.isValid()) return;
        // The binding named width hides the member function, hence the explicit this. In the spans
        // above the health column covers 350 to 450, which puts the mark at 432.
        const auto [left, width] = ColumnSpans(this->width())[StationTable::kHealthColumn];
        const QRect mark(left + width - kMarkMargin - kMarkSize, (height() - kMarkSize) / 2, kMarkSize, kMarkSize);
        painter.fillRect(mark, markColor);
    }

private:
    QColor markColor;
};

// Orders two lines by a column; false when they are alike there (the caller keeps their bus order).
bool Before(const StationLine& a, const StationLine& b, int column) {
    // std::stable_sort needs a strict ordering, so two lines that are alike must give false
    // whichever comes first.
    switch (column) {
        case StationTable::kAddressColumn: return a.address < b.address;
        case StationTable::kTypeColumn: return QString::localeAwareCompare(a.type, b.type) < 0;
        case StationTable::kOnlineColumn: return a.online && !b.online;
        case StationTable::kHealthColumn:
            // Stations heard from come first, the best answered first among them.
            if (a.hasHealth != b.hasHealth) return a.hasHealth;
            return a.hasHealth && a.health.answeredPercent > b.health.answeredPercent;
        case StationTable::kNameColumn: return QString::localeAwareCompare(a.name, b.name) < 0;
        default: return false;
    }
}

StationLine LineOf(StationIcon* icon) {
    StationLine line;
    line.icon = icon;
    line.address = icon->GetStationAddress();
    line.type = icon->GetDeviceType().isEmpty() ? icon->GetClass() : icon->GetDeviceType();
    line.online = icon->IsOnline();
    line.health = icon->Health();
    // Figures without a single ended exchange count as no health: the cell stays empty and the
    // line sorts after those that have some.
    line.hasHealth = line.health.answers + line.health.noAnswers > 0;
    return line;
}

}  // namespace

// The header, the rows and the hit test all take their widths from here, which keeps them aligned.
// The order is that of the cells in CellsOf.
std::vector<int> StationColumnWidths() {
    return {70, 200, 80, 100, 0};
}

StationTable::StationTable() {
    setFocusPolicy(Qt::StrongFocus);
    header = new ColumnRow;
    header->SetColumns(StationColumnWidths());
    header->SetRowColor(kHeaderColor);
    header->SetName(QStringLiteral("StationTableHeader"));
    // Presses pass through the header and the rows to the table, which works out the column or
    // line itself.
    header->setAttribute(Qt::WA_TransparentForMouseEvents);
    Add(header);
    scrollBar = new QScrollBar(Qt::Vertical, this);
    scrollBar->setAccessibleDescription(QStringLiteral("StationTableScroll"));
    scrollBar->setRange(0, 0);
    // Scrolling changes which lines are shown, not the lines, so the bus is not read again.
    QObject::connect(scrollBar, &QScrollBar::valueChanged, this, [this] { FillRows(); });
    refreshTimer.setInterval(kRefreshMs);
    QObject::connect(&refreshTimer, &QTimer::timeout, this, [this] { Refresh(); });
}

StationTable::~StationTable() = default;

void StationTable::SetAttribute(const QString& attribute, const QString& value) {
    if (attribute == QLatin1String("columns")) {
        captions = SplitCaptions(value);
        ShowHeader();
    } else if (attribute == QLatin1String("states")) {
        const QStringList words = SplitCaptions(value);
        // The first word is for online, the second for offline. Any other number of words keeps
        // the present pair, since CellsOf reads both entries.
        if (words.size() == 2) stateWords = words;
        FillRows();
    } else if (attribute == QLatin1String("caption")) {
        SetSpokenName(value);
    } else {
        ui::Container::SetAttribute(attribute, value);
    }
}

void StationTable::SetBus(NetBus* value) {
    bus = value;
    Refresh();
}

void StationTable::Refresh() {
    // The icon is remembered only to compare pointers below; it may already be gone and must not
    // be dereferenced.
    StationIcon* selectedIcon = selected >= 0 && selected < LineCount() ? lines[selected].icon : nullptr;
    const int previousSelection = selected;
    lines.clear();
    if (bus != nullptr) {
        lines.reserve(static_cast<std::size_t>(bus->StationCount()));
        for (int i = NetBus::kFirstStation; i < bus->GetCount(); ++i) {
            if (StationIcon* icon = bus->IconAt(i)) lines.push_back(LineOf(icon));
        }
    }
    // Sorting comes before the search for the selection, because selected is an index into the
    // sorted lines.
    SortLines();
    // The selection stays with its station; when the station has gone, with its place.
    selected = -1;
    for (int i = 0; i < LineCount() && selectedIcon != nullptr; ++i) {
        if (lines[i].icon == selectedIcon) selected = i;
    }
    if (selected < 0 && previousSelection >= 0 && LineCount() > 0) selected = std::min(previousSelection, LineCount() - 1);
    UpdateRange();
}

QStringList StationTable::CellsOf(const StationLine& line) const {
    return {QString::number(line.address), line.type, line.online ? stateWords[0] : stateWords[1],
            line.hasHealth ? QStringLiteral("%1 %").arg(line.health.answeredPercent) : QString(), line.name};
}

void StationTable::SortBy(int column) {
    if (column < kBusOrder || column >= kColumnCount) return;
    // Worked out before sortColumn changes: choosing the same column again flips the direction,
    // another column starts ascending, and the bus order is never reversed.
    descending = column != kBusOrder && column == sortColumn && !descending;
    sortColumn = column;
    ShowHeader();
    // Read afresh: the bus order is the order the icons are read in.
    Refresh();
    // The selected station may have moved to another line through the sort, so the view follows
    // it.
    EnsureVisible(selected);
}

void StationTable::SortLines() {
    if (sortColumn == kBusOrder) return;  // the lines were read in bus order
    const int column = sortColumn;
    const bool reverse = descending;
    std::stable_sort(lines.begin(), lines.end(), [column, reverse](const StationLine& a, const StationLine& b) {
        // Reversing swaps the arguments instead of negating the result. Negation would make equal
        // lines compare true, which breaks the ordering; with the swap they keep their bus order
        // in both directions.
        return reverse ? Before(b, a, column) : Before(a, b, column);
    });
}

void StationTable::ShowHeader() {
    // The arrow goes on a copy, so captions stays clean for the next change of order.
    QStringList cells = captions;
    if (sortColumn >= 0 && sortColumn < cells.size()) {
        cells[sortColumn] += descending ? QStringLiteral(" \u25BC") : QStringLiteral(" \u25B2");
    }
    header->SetCells(cells);
}

void StationTable::SelectLine(int line) {
    if (LineCount() == 0) return;
    // Clamping lets the key handler pass a line before the first or after the last.
    selected = std::clamp(line, 0, LineCount() - 1);
    EnsureVisible(selected);
    // Needed even after EnsureVisible, which refills the rows only if the scroll bar moves; the
    // highlight must change in either case.
    FillRows();
}

int StationTable::TopLine() const {
    return scrollBar->value();
}

void StationTable::EnsureVisible(int line) {
    if (line < 0) return;
    const int visible = std::max(1, VisibleRows());
    if (line < scrollBar->value()) {
        scrollBar->setValue(line);
    } else if (line >= scrollBar->value() + visible) {
        scrollBar->setValue(line - visible + 1);
    }
}

void StationTable::UpdateRange() {
    const int visible = std::max(1, VisibleRows());
    {
        // A shorter range can pull the scroll value back and emit valueChanged; blocking it leaves
        // a single refill, the one below.
        const QSignalBlocker block(scrollBar);
        // The maximum is the top line that still fills the view: 30 lines in 12 rows scroll to 18
        // at most.
        scrollBar->setRange(0, std::max(0, LineCount() - visible));
        scrollBar->setPageStep(visible);
        scrollBar->setSingleStep(1);
    }
    FillRows();
}

void StationTable::LayoutChildren() {
    const QRect content = ContentRect();
    header->SetPos(QRect(content.left(), content.top(), content.width() - kScrollBarWidth, kRowHeight));
    // One row height goes to the header and only whole rows count, so a height of ten and a half
    // rows leaves nine lines.
    const int fit = std::max(0, (content.height() - kRowHeight) / kRowHeight);
    // The pool follows the height of the table, not the number of stations; existing rows are
    // reused and only the difference is added or removed.
    while (static_cast<int>(rows.size()) < fit) {
        auto* row = new StationRow;
        row->SetColumns(StationColumnWidths());
        row->SetFixedHeight(kRowHeight);
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        Add(row);
        rows.push_back(row);
    }
    while (static_cast<int>(rows.size()) > fit) {
        Remove(rows.back());
        rows.pop_back();
    }
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        rows[i]->SetPos(QRect(content.left(), content.top() + kRowHeight * (i + 1), content.width() - kScrollBarWidth,
                              kRowHeight));
    }
    // QRect::right() is the last pixel inside, hence the 1 added. The bar starts below the header.
    scrollBar->setGeometry(content.right() + 1 - kScrollBarWidth, content.top() + kRowHeight, kScrollBarWidth,
                           std::max(0, content.height() - kRowHeight));
    scrollBar->show();
    // The scroll range depends on the number of rows, so it is set once the pool has its final
    // size.
    UpdateRange();
}

void StationTable::FillRows() {
    const int top = scrollBar->value();
    for (int i = 0; i < VisibleRows(); ++i) {
        // The cast holds because LayoutChildren puts nothing but StationRow objects into rows.
        auto* row = static_cast<StationRow*>(rows[static_cast<std::size_t>(i)]);
        const int at = top + i;
        // The timer refills the rows several times a second: only changes reach the accessibility bus.
        if (at >= LineCount()) {
            row->SetVisible(false);
            if (!row->GetName().isEmpty()) row->SetName(QString());
            continue;
        }
        const StationLine& line = lines[static_cast<std::size_t>(at)];
        const QString name = QStringLiteral("Stations/%1").arg(line.address);
        if (row->GetName() != name) row->SetName(name);
        row->SetCells(CellsOf(line));
        // The invalid colour also clears a mark left by the station this row showed before.
        row->SetMarkColor(line.hasHealth ? QColor(HealthMarkColor(line.health)) : QColor());
        // The stripe follows the line, not the row, so a station keeps its shade while the list
        // scrolls.
        row->SetRowColor(at == selected ? kSelectedColor : (at % 2 == 0 ? kPlainColor : kStripeColor));
        row->SetVisible(true);
    }
}

ColumnRow* StationTable::RowOf(int32_t address) const {
    // The name must be built as in FillRows. Only stations scrolled into view have a row, so
    // others give null.
    const QString name = QStringLiteral("Stations/%1").arg(address);
    for (ColumnRow* row : rows) {
        if (row->IsVisible() && row->GetName() == name) return row;
    }
    return nullptr;
}

int StationTable::ColumnAt(int x) const {
    const auto spans = ColumnSpans(header->width());
    const int inRow = x - header->x();
    for (int column = 0; column < static_cast<int>(spans.size()); ++column) {
        if (inRow >= spans[column].first && inRow < spans[column].first + spans[column].second) return column;
    }
    return -1;
}

int StationTable::LineAtY(int y) const {
    const int row = (y - header->geometry().bottom() - 1) / kRowHeight;
    // The header needs its own test: integer division rounds toward zero, so a y just above the
    // list would otherwise count as row 0.
    if (y <= header->geometry().bottom() || row >= VisibleRows()) return -1;
    const int line = TopLine() + row;
    return line < LineCount() ? line : -1;
}

StationIcon* StationTable::SelectedIcon() const {
    if (bus == nullptr || selected < 0 || selected >= LineCount()) return nullptr;
    // The line was read up to a refresh ago: its icon may have been removed since.
    StationIcon* icon = lines[static_cast<std::size_t>(selected)].icon;
    for (int i = NetBus::kFirstStation; i < bus->GetCount(); ++i) {
        if (bus->IconAt(i) == icon) return icon;
    }
    return nullptr;
}

void StationTable::ChooseSelected() {
    // An icon is returned only when bus is set, so it can be used without another check. Null
    // means no selection or a station that has gone, and the list is read again.
    if (StationIcon* icon = SelectedIcon()) {
        bus->FocusStation(icon);
    } else {
        Refresh();
    }
}

void StationTable::OpenMenuOfSelected(const QPoint& at) {
    if (StationIcon* icon = SelectedIcon()) {
        bus->OpenDeviceMenu(icon, at);
    } else {
        Refresh();
    }
}

QPoint StationTable::CentreOfSelected() const {
    const int row = selected - TopLine();
    // With no selection, or one scrolled out of view, there is no row to point at and the table's
    // own centre is used.
    if (row < 0 || row >= VisibleRows()) return mapToGlobal(rect().center());
    return rows[static_cast<std::size_t>(row)]->mapToGlobal(rows[static_cast<std::size_t>(row)]->rect().center());
}

void StationTable::showEvent(QShowEvent* event) {
    ui::Container::showEvent(event);
    // The lines were not updated while the table was hidden, so they are read at once instead of
    // after the first timer interval.
    Refresh();
    refreshTimer.start();
}

void StationTable::hideEvent(QHideEvent* event) {
    refreshTimer.stop();
    ui::Container::hideEvent(event);
}

void StationTable::wheelEvent(QWheelEvent* event) {
    // A wheel notch is 120 units and moves three rows; a delta of -360 scrolls down nine. The
    // scroll bar keeps the value in range.
    const int steps = event->angleDelta().y() / 120;
    scrollBar->setValue(scrollBar->value() - steps * kWheelRows);
    event->accept();
}

void StationTable::mousePressEvent(QMouseEvent* event) {
    event->accept();
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    if (at.y() >= header->y() && at.y() <= header->geometry().bottom()) {
        const int column = ColumnAt(at.x());
        if (event->button() == Qt::LeftButton && column >= 0) SortBy(column);
        // A press on the header ends here whichever button it was, so it never selects a line.
        return;
    }
    const int line = LineAtY(at.y());
    if (line < 0) return;
    // The selection is set first because the menu and the choice both act on the selected line.
    SelectLine(line);
    if (event->button() == Qt::RightButton) {
        OpenMenuOfSelected(event->globalPosition().toPoint());
    } else if (event->button() == Qt::LeftButton) {
        ChooseSelected();
    }
}

void StationTable::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // A page is one line less than the view, so a line of the old page stays visible.
    const int page = std::max(1, VisibleRows() - 1);
    if (modifiers == Qt::ControlModifier && key >= Qt::Key_0 && key <= Qt::Key_0 + kColumnCount) {
        // Ctrl+1 sorts by column 0, Ctrl+3 by column 2, and Ctrl+0 returns to the bus order.
        SortBy(key == Qt::Key_0 ? kBusOrder : key - Qt::Key_1);
        event->accept();
        return;
    }
    if ((key == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
        (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        OpenMenuOfSelected(CentreOfSelected());
        event->accept();
        return;
    }
    if (modifiers != Qt::NoModifier) {
        ui::Container::keyPressEvent(event);
        return;
    }
    switch (key) {
        // With nothing selected, Up and Down both go to the first line.
        case Qt::Key_Up: SelectLine(selected < 0 ? 0 : selected - 1); break;
        case Qt::Key_Down: SelectLine(selected + 1); break;
        case Qt::Key_PageUp: SelectLine(std::max(0, selected - page)); break;
        case Qt::Key_PageDown: SelectLine(selected + page); break;
        case Qt::Key_Home: SelectLine(0); break;
        case Qt::Key_End: SelectLine(LineCount() - 1); break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: ChooseSelected(); break;
        // Returning here skips the accept below, leaving an unused key to the base class.
        default: ui::Container::keyPressEvent(event); return;
    }
    event->accept();
}
