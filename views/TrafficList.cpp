/*
 * Shows the filtered part of a frame history through a pool of row controls that are refilled as
 * the view moves. The deque shown holds the absolute history indices the filter let through, and
 * the scroll bar's value is the position in it of the top row. OnFramesAdded must follow appends
 * to the history: it drops overwritten indices, offers the new frames to the filter and ends in
 * UpdateRange, which sets the scroll range and calls FillRows. Wheel and keys only move the scroll
 * bar, whose valueChanged signal brings the refill.
 */
#include "views/TrafficList.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "views/ColumnRow.h"
#include "views/TrafficHistory.h"
#include "views/TrafficRowText.h"

namespace {

constexpr int kScrollBarWidth = 16;
constexpr int kWheelRows = 3;
const QColor kHeaderColor(0xE6, 0xEB, 0xF1);

}  // namespace

std::vector<int> TrafficColumnWidths() {
    return {90, 70, 36, 56, 0, 300, 120};
}

bool TrafficList::Filter::Matches(const TrafficFrame& frame) const {
    if (station >= 0 && frame.station != station) return false;
    return !errorsOnly || frame.IsError();
}

TrafficList::TrafficList() {
    setFocusPolicy(Qt::StrongFocus);
    header = new ColumnRow;
    header->SetColumns(TrafficColumnWidths());
    header->SetRowColor(kHeaderColor);
    header->SetName(QStringLiteral("TrafficHeader"));
    Add(header);
    scrollBar = new QScrollBar(Qt::Vertical, this);
    scrollBar->setAccessibleDescription(QStringLiteral("TrafficScroll"));
    scrollBar->setRange(0, 0);
    QObject::connect(scrollBar, &QScrollBar::valueChanged, this, [this] { FillRows(); });
}

TrafficList::~TrafficList() = default;

void TrafficList::SetAttribute(const QString& attribute, const QString& value) {
    if (attribute == QLatin1String("columns")) {
        header->SetCells(SplitCaptions(value));
    } else if (attribute == QLatin1String("verdicts")) {
        verdictNames = SplitCaptions(value);
        FillRows();
    } else {
        ui::Container::SetAttribute(attribute, value);
    }
}

// Reapplying the current filter rebuilds shown, because indices collected from the former history
// mean nothing in the new one. With null the list becomes empty and its rows are hidden.
void TrafficList::SetHistory(const TrafficHistory* value) {
    history = value;
    SetFilter(filter);
}

void TrafficList::SetFilter(const Filter& value) {
    filter = value;
    shown.clear();
    scannedEnd = history != nullptr ? history->FirstIndex() : 0;
    OnFramesAdded();
    // A new filter shows its newest frames, as a fresh list would.
    UpdateRange(true);
}

void TrafficList::AddIndex(uint64_t index) {
    if (filter.Matches(history->At(index))) shown.push_back(index);
}

void TrafficList::OnFramesAdded() {
    if (history == nullptr) return;
    // Read before the range grows, or the view would no longer count as being at its end. An empty
    // list has value 0 and maximum 0, so it starts out following new frames.
    const bool atEnd = scrollBar->value() >= scrollBar->maximum();
    // Frames the ring overwrote leave the front; a view scrolled up keeps showing the same frames.
    int gone = 0;
    // An overwritten index must not stay in shown: At takes it modulo the capacity and would
    // return a newer frame. With capacity 100000 and 100005 frames appended, FirstIndex is 5, and
    // index 3 would read the slot that now holds frame 100003.
    while (!shown.empty() && shown.front() < history->FirstIndex()) {
        shown.pop_front();
        ++gone;
    }
    for (uint64_t index = std::max(scannedEnd, history->FirstIndex()); index < history->EndIndex(); ++index) {
        AddIndex(index);
    }
    scannedEnd = history->EndIndex();
    if (!atEnd && gone > 0) {
        // If the top was row 40 and 3 indices left the front, the same frame is now at row 37. The
        // signal is blocked because UpdateRange refills the rows anyway.
        const QSignalBlocker block(scrollBar);
        scrollBar->setValue(std::max(0, scrollBar->value() - gone));
    }
    UpdateRange(atEnd);
}

// Must run after the history is cleared and before the next OnFramesAdded: indices count from 0
// again, and a scannedEnd left at 500 would keep the first 500 new frames from the filter.
void TrafficList::OnCleared() {
    shown.clear();
    scannedEnd = 0;
    UpdateRange(true);
}

int TrafficList::TopRow() const {
    return scrollBar->value();
}

void TrafficList::ScrollToRow(int row) {
    scrollBar->setValue(row);
}

void TrafficList::UpdateRange(bool keepAtEnd) {
    const int visible = std::max(1, static_cast<int>(rows.size()));
    // The highest top row that still fills the view: 50 frames in 20 rows give 30, so frames 30 to
    // 49 show.
    const int maximum = std::max(0, static_cast<int>(shown.size()) - visible);
    {
        const QSignalBlocker block(scrollBar);
        scrollBar->setRange(0, maximum);
        scrollBar->setPageStep(visible);
        scrollBar->setSingleStep(1);
        if (keepAtEnd) scrollBar->setValue(maximum);
    }
    FillRows();
}

void TrafficList::LayoutChildren() {
    const QRect content = ContentRect();
    header->SetPos(QRect(content.left(), content.top(), content.width() - kScrollBarWidth, kRowHeight));
    const int fit = std::max(0, (content.height() - kRowHeight) / kRowHeight);
    const bool atEnd = scrollBar->value() >= scrollBar->maximum();
    while (static_cast<int>(rows.size()) < fit) {
        auto* row = new ColumnRow;
        row->SetColumns(TrafficColumnWidths());
        row->SetFixedHeight(kRowHeight);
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
    // QRect::right() is left + width - 1, hence the + 1: with left 0 and width 400 the bar starts
    // at 384, where header and rows end.
    scrollBar->setGeometry(content.right() + 1 - kScrollBarWidth, content.top() + kRowHeight, kScrollBarWidth,
                           std::max(0, content.height() - kRowHeight));
    scrollBar->show();
    UpdateRange(atEnd);
}

void TrafficList::FillRows() {
    const std::size_t top = static_cast<std::size_t>(scrollBar->value());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ColumnRow* row = rows[i];
        const std::size_t at = top + i;
        if (history == nullptr || at >= shown.size()) {
            row->SetVisible(false);
            row->SetName(QString());
            continue;
        }
        const TrafficFrame& frame = history->At(shown[at]);
        row->SetName(QStringLiteral("Traffic/%1").arg(frame.sequence));
        row->SetCells(TrafficCells(frame, history->StartUs(), verdictNames).List());
        row->SetRowColor(TrafficVerdictColor(frame.verdict));
        row->SetVisible(true);
    }
}

ColumnRow* TrafficList::RowOf(uint64_t sequence) const {
    const QString name = QStringLiteral("Traffic/%1").arg(sequence);
    for (ColumnRow* row : rows) {
        if (row->IsVisible() && row->GetName() == name) return row;
    }
    return nullptr;
}

void TrafficList::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y() / 120;
    scrollBar->setValue(scrollBar->value() - steps * kWheelRows);
    event->accept();
}

void TrafficList::keyPressEvent(QKeyEvent* event) {
    // One row less than the view, so a line stays in sight across a page: 20 rows move by 19.
    const int page = std::max(1, VisibleRows() - 1);
    switch (event->key()) {
        case Qt::Key_Up: scrollBar->setValue(scrollBar->value() - 1); break;
        case Qt::Key_Down: scrollBar->setValue(scrollBar->value() + 1); break;
        case Qt::Key_PageUp: scrollBar->setValue(scrollBar->value() - page); break;
        case Qt::Key_PageDown: scrollBar->setValue(scrollBar->value() + page); break;
        case Qt::Key_Home: scrollBar->setValue(0); break;
        case Qt::Key_End: scrollBar->setValue(scrollBar->maximum()); break;
        default: ui::Container::keyPressEvent(event); return;
    }
    event->accept();
}
