/*
 * Shows a fault history as a scrolling table, newest entry on top, with a header above and, once
 * entries have been dropped, a notice line below. It keeps its own list of entries and creates
 * only as many row controls as fit the height, refilling them on each scroll. New data enters
 * through SetHistory or Refresh, and both go through Show, which ends in UpdateRange and then
 * FillRows. The scroll bar's value is the single record of the position, counted in entries from
 * the newest, so keys and wheel only change that value.
 */
#include "views/FaultList.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "views/ColumnRow.h"

namespace {

constexpr int kScrollBarWidth = 16;
const QColor kHeaderColor(0xE6, 0xEB, 0xF1);
const QColor kFaultColor(0xFD, 0xEC, 0xEC);

}  // namespace

// The header and the rows both take these widths, which keeps captions above their cells. The last
// column, 0, gets whatever the first three leave.
std::vector<int> FaultColumnWidths() {
    return {180, 60, 60, 0};
}

// The order must match FaultColumnWidths and the captions given in the "columns" attribute.
QStringList FaultCells(const FaultEntry& entry) {
    return {QString::fromStdString(FaultTimeText(entry.timeMs)), QString::number(entry.station),
            QString::number(entry.code), QString::fromStdString(entry.text)};
}

FaultList::FaultList() {
    setFocusPolicy(Qt::StrongFocus);
    header = new ColumnRow;
    header->SetColumns(FaultColumnWidths());
    header->SetRowColor(kHeaderColor);
    header->SetName(QStringLiteral("FaultHistoryHeader"));
    Add(header);
    notice = new ColumnRow;
    notice->SetColumns({0});
    notice->SetRowColor(kHeaderColor);
    notice->SetName(QStringLiteral("FaultHistoryDropped"));
    notice->SetVisible(false);
    Add(notice);
    scrollBar = new QScrollBar(Qt::Vertical, this);
    scrollBar->setAccessibleDescription(QStringLiteral("FaultHistoryScroll"));
    scrollBar->setRange(0, 0);
    // Every change of position, by mouse, key or wheel, refills the rows through this one
    // connection.
    QObject::connect(scrollBar, &QScrollBar::valueChanged, this, [this] { FillRows(); });
}

FaultList::~FaultList() = default;

void FaultList::SetAttribute(const QString& attribute, const QString& value) {
    if (attribute == QLatin1String("columns")) {
        header->SetCells(SplitCaptions(value));
    } else if (attribute == QLatin1String("dropped")) {
        droppedText = value;
        // Rebuilds the line at once, so a text set while the notice is showing takes effect.
        ShowNotice();
    } else {
        ui::Container::SetAttribute(attribute, value);
    }
}

// A null history empties the table and hides the notice. Later additions appear only when Refresh
// is called.
void FaultList::SetHistory(std::shared_ptr<const FaultHistory> value) {
    history = std::move(value);
    shownVersion = 0;
    Show(history ? history->Entries() : std::vector<FaultEntry>{}, history ? history->Dropped() : 0);
    if (history) shownVersion = history->Version();
}

void FaultList::Refresh() {
    if (!history) return;
    // The version first: an entry added meanwhile moves it again, so the next look shows it.
    const uint64_t version = history->Version();
    if (version == shownVersion) return;
    shownVersion = version;
    Show(history->Entries(), history->Dropped());
}

void FaultList::Show(std::vector<FaultEntry> value, uint64_t droppedCount) {
    entries = std::move(value);
    // Compared before dropped is overwritten: 0 to 5 changes the layout, 5 to 9 only the text.
    const bool noticeChanged = (dropped > 0) != (droppedCount > 0);
    dropped = droppedCount;
    // Runs after entries is replaced because the text quotes its size.
    ShowNotice();
    // The notice takes the bottom row, so the rows are laid out again when it comes or goes.
    if (noticeChanged) {
        LayoutChildren();
    } else {
        UpdateRange();
    }
}

void FaultList::ShowNotice() {
    if (dropped == 0) {
        notice->SetVisible(false);
        notice->SetCells({});
        return;
    }
    QString text = droppedText.isEmpty() ? QStringLiteral("%1 older entries dropped; the newest %2 are kept")
                                         : droppedText;
    text.replace(QLatin1String("%1"), QString::number(dropped));
    text.replace(QLatin1String("%2"), QString::number(entries.size()));
    notice->SetCells({text});
    notice->SetVisible(true);
}

void FaultList::UpdateRange() {
    const int visible = std::max(1, static_cast<int>(rows.size()));
    // With 50 entries and 12 rows the maximum is 38, which puts the oldest entry on the last row
    // (38 + 11 = 49).
    const int maximum = std::max(0, static_cast<int>(entries.size()) - visible);
    {
        // A shrinking range can clamp the value and emit valueChanged; blocking it leaves one
        // refill, the explicit call below.
        const QSignalBlocker block(scrollBar);
        scrollBar->setRange(0, maximum);
        scrollBar->setPageStep(visible);
        scrollBar->setSingleStep(1);
    }
    FillRows();
}

void FaultList::LayoutChildren() {
    const QRect content = ContentRect();
    header->SetPos(QRect(content.left(), content.top(), content.width() - kScrollBarWidth, kRowHeight));
    const int noticeRows = dropped > 0 ? 1 : 0;
    // A content height of ten rows gives nine below the header, or eight when the notice takes the
    // bottom one.
    const int fit = std::max(0, (content.height() - kRowHeight) / kRowHeight - noticeRows);
    while (static_cast<int>(rows.size()) < fit) {
        auto* row = new ColumnRow;
        row->SetColumns(FaultColumnWidths());
        row->SetFixedHeight(kRowHeight);
        Add(row);
        rows.push_back(row);
    }
    while (static_cast<int>(rows.size()) > fit) {
        Remove(rows.back());
        rows.pop_back();
    }
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        rows[i]->SetPos(QRect(content.left(), content.top() + kRowHeight * (i + 1),
                              content.width() - kScrollBarWidth, kRowHeight));
    }
    notice->SetPos(QRect(content.left(), content.top() + kRowHeight * (fit + 1),
                         content.width() - kScrollBarWidth, kRowHeight));
    // QRect::right() is left + width - 1, hence the + 1 to end flush with the edge.
    scrollBar->setGeometry(content.right() + 1 - kScrollBarWidth, content.top() + kRowHeight, kScrollBarWidth,
                           std::max(0, content.height() - kRowHeight * (1 + noticeRows)));
    scrollBar->show();
    UpdateRange();
}

void FaultList::FillRows() {
    const std::size_t top = static_cast<std::size_t>(scrollBar->value());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ColumnRow* row = rows[i];
        const std::size_t at = top + i;
        // Rows past the last entry are hidden and lose their name, so no stale sequence stays on
        // them.
        if (at >= entries.size()) {
            row->SetVisible(false);
            row->SetName(QString());
            continue;
        }
        // Newest first: row 0 of the top shows the last entry.
        const FaultEntry& entry = entries[entries.size() - 1 - at];
        row->SetName(QStringLiteral("FaultHistory/%1").arg(entry.sequence));
        row->SetCells(FaultCells(entry));
        // Rows are reused, so the colour is reset for code 0 too; an invalid colour restores the
        // control's own background.
        row->SetRowColor(entry.code != 0 ? kFaultColor : QColor());
        row->SetVisible(true);
    }
}

// Finds only entries now on screen; one scrolled out gives null. The row may show another entry
// after the next refill.
ColumnRow* FaultList::RowOf(uint64_t sequence) const {
    const QString name = QStringLiteral("FaultHistory/%1").arg(sequence);
    for (ColumnRow* row : rows) {
        if (row->IsVisible() && row->GetName() == name) return row;
    }
    return nullptr;
}

void FaultList::keyPressEvent(QKeyEvent* event) {
    // A page is one row less than the visible count, so one line stays in view as context.
    const int page = std::max(1, VisibleRows() - 1);
    switch (event->key()) {
        case Qt::Key_Up:
            // No bounds check is needed in these cases: QScrollBar clamps setValue to its range.
            scrollBar->setValue(scrollBar->value() - 1);
            break;
        case Qt::Key_Down:
            scrollBar->setValue(scrollBar->value() + 1);
            break;
        case Qt::Key_PageUp:
            scrollBar->setValue(scrollBar->value() - page);
            break;
        case Qt::Key_PageDown:
            scrollBar->setValue(scrollBar->value() + page);
            break;
        case Qt::Key_Home:
            scrollBar->setValue(0);
            break;
        case Qt::Key_End:
            scrollBar->setValue(scrollBar->maximum());
            break;
        default:
            ui::Container::keyPressEvent(event);
            return;
    }
    event->accept();
}

void FaultList::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units and moves one row; turning away from the user is positive and
    // goes towards newer entries.
    const int steps = event->angleDelta().y() / 120;
    scrollBar->setValue(scrollBar->value() - steps);
    event->accept();
}
