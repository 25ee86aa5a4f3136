/*
 * Draws a table of function codes against stations with only as many row widgets as fit the
 * height, refilling them as the scroll bar moves. Show takes the model and the list of model rows
 * to display; LayoutChildren sizes the pool of widgets, and FillRows puts shown[top + i] into pool
 * row i, where top is the scroll bar's value. The selection is stored as model row and column, so
 * it stays on its value while widgets are reused. Clicks and keys return through hooks and end in
 * Select. The model is held by pointer and must outlive its display here.
 */
#include "views/MatrixGrid.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "views/ColumnRow.h"
#include "views/MatrixValues.h"

namespace {

constexpr int kScrollBarWidth = 16;
constexpr int kWheelRows = 3;
constexpr int kCellPadding = 4;
const QColor kHeaderColor(0xE6, 0xEB, 0xF1);
const QColor kSelectedBorder(0x1D, 0x44, 0x73);
const QColor kGridLine(0xDC, 0xE3, 0xEB);
const QString kNoValue = QStringLiteral("—");

// Indexes into markWords, so the order here is the order in which the "marks" attribute must list
// its words.
enum MarkWord { kDiffersWord, kNonDefaultWord, kNotReadWord, kMarkWordCount };

}  // namespace

const QColor MatrixCell::kDiffersColor(0xFF, 0xC8, 0x7A);
const QColor MatrixCell::kNonDefaultColor(0x1F, 0x5F, 0xC8);

// FillCell calls this for each visible cell on every scroll step, so unchanged marks return early
// and cost no repaint.
void MatrixCell::SetMarks(bool differsFromRow, bool isNonDefault, bool isSelected) {
    if (differs == differsFromRow && nonDefault == isNonDefault && selected == isSelected) return;
    differs = differsFromRow;
    nonDefault = isNonDefault;
    selected = isSelected;
    update();
}

void MatrixCell::PaintBkColor(QPainter& painter) {
    painter.fillRect(rect(), differs ? kDiffersColor : QColor(Qt::white));
}

// A non-default value is shown bold, in its own colour and with a star: 50 becomes "50 *". The
// text is elided with the metrics of the font actually used, because bold text is wider.
void MatrixCell::PaintText(QPainter& painter) {
    QFont bold = font();
    bold.setBold(nonDefault);
    painter.setFont(bold);
    painter.setPen(nonDefault ? kNonDefaultColor : GetTextColor());
    const QRect area = rect().adjusted(kCellPadding, 0, -kCellPadding, 0);
    const QString shown = nonDefault ? GetText() + QStringLiteral(" *") : GetText();
    painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter,
                     QFontMetrics(bold).elidedText(shown, Qt::ElideRight, area.width()));
}

// Each cell draws just its right and bottom lines; the left and top ones come from its neighbours,
// so shared edges are not doubled.
void MatrixCell::PaintBorder(QPainter& painter) {
    painter.setPen(kGridLine);
    painter.drawLine(rect().topRight(), rect().bottomRight());
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
    if (!selected) return;
    painter.setPen(QPen(kSelectedBorder, 2));
    // The one-pixel inset keeps the two-pixel stroke inside the cell, where a neighbour's painting
    // cannot cover half of it.
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
}

// The grid's hook sees the key first; what it declines goes on to the button's own handling.
void MatrixCell::keyPressEvent(QKeyEvent* event) {
    if (keyHook && keyHook(event)) {
        event->accept();
        return;
    }
    ui::Button::keyPressEvent(event);
}

// Activation comes first because its hook selects this cell: the menu then opens for the cell
// under the pointer, not for the one selected before.
void MatrixCell::contextMenuEvent(QContextMenuEvent* event) {
    Activate();
    if (menuHook) menuHook();
    event->accept();
}

MatrixGrid::MatrixGrid() {
    setFocusPolicy(Qt::StrongFocus);
    header = new ColumnRow;
    header->SetRowColor(kHeaderColor);
    header->SetName(QStringLiteral("MatrixHeader"));
    Add(header);
    scrollBar = new QScrollBar(Qt::Vertical, this);
    scrollBar->setAccessibleDescription(QStringLiteral("MatrixScroll"));
    scrollBar->setRange(0, 0);
    QObject::connect(scrollBar, &QScrollBar::valueChanged, this, [this] { FillRows(); });
    // FillCell indexes markWords without a check, so the list has its full length from the start,
    // with empty words until "marks" is set.
    for (int i = 0; i < kMarkWordCount; ++i) markWords << QString();
}

MatrixGrid::~MatrixGrid() = default;

// Captions and station text are only stored and reach the header at the next LayoutChildren. The
// station text needs a %1, which is replaced by the station number. Mark words take effect at
// once; a list that is too short is padded with empty words, which FillCell leaves out.
void MatrixGrid::SetAttribute(const QString& attribute, const QString& value) {
    if (attribute == QLatin1String("columns")) {
        captions = SplitCaptions(value);
    } else if (attribute == QLatin1String("station")) {
        stationCaption = value;
    } else if (attribute == QLatin1String("marks")) {
        markWords = SplitCaptions(value);
        while (markWords.size() < kMarkWordCount) markWords << QString();
        FillRows();
    } else {
        ui::Container::SetAttribute(attribute, value);
    }
}

QString MatrixGrid::CellName(const QString& code, int32_t station) {
    return QStringLiteral("Matrix/%1/%2").arg(code).arg(station);
}

// shownRows holds model row indexes in display order. With {4, 7, 9}, the second line shows model
// row 7, and a selection on row 7 survives, while one on row 5 is dropped.
void MatrixGrid::Show(const MatrixValues* model, std::vector<std::size_t> shownRows) {
    // A null model counts as a change too, so the cells of the previous one are removed.
    const bool columnsChanged = model != values || values == nullptr ||
                                (!rows.empty() && rows.front().cells.size() != values->ColumnCount());
    values = model;
    shown = std::move(shownRows);
    if (selected && std::find(shown.begin(), shown.end(), selected->first) == shown.end()) selected.reset();
    if (columnsChanged) {
        const int count = static_cast<int>(rows.size());
        // BuildRows adds or drops whole rows but never changes the cells of an existing one, so a
        // new column count requires starting from none.
        ClearRows();
        BuildRows(count);
        LayoutChildren();
    }
    UpdateRange();
}

// Call this after the model's values change; the grid does not watch the model.
void MatrixGrid::Refresh() {
    FillRows();
}

// The scroll bar counts lines, not pixels: its value is the index in shown of the first visible
// line.
int MatrixGrid::TopRow() const {
    return scrollBar->value();
}

void MatrixGrid::ScrollToRow(int shownIndex) {
    scrollBar->setValue(shownIndex);
}

// Shares the width left beside the two text columns equally: 600 pixels over 4 stations give 150
// each, unless the minimum is larger.
int MatrixGrid::CellWidth() const {
    const int columns = values != nullptr ? static_cast<int>(values->ColumnCount()) : 0;
    if (columns == 0) return kMinCellWidth;
    const int room = ContentRect().width() - kScrollBarWidth - kCodeWidth - kNameWidth;
    return std::max(kMinCellWidth, room / columns);
}

void MatrixGrid::ClearRows() {
    while (!rows.empty()) DropLastRow();
}

void MatrixGrid::DropLastRow() {
    // A removed control may live on until the event loop deletes it: without its name nobody finds it.
    for (MatrixCell* cell : rows.back().cells) {
        cell->SetName(QString());
        Remove(cell);
    }
    rows.back().label->SetName(QString());
    Remove(rows.back().label);
    rows.pop_back();
}

// Grows or shrinks the pool at its end to count rows, leaving the others as they are. New cells
// are blank until FillRows runs.
void MatrixGrid::BuildRows(int count) {
    const std::size_t columns = values != nullptr ? values->ColumnCount() : 0;
    while (static_cast<int>(rows.size()) < count) {
        RowControls row;
        row.label = new ColumnRow;
        row.label->SetColumns({kCodeWidth, kNameWidth});
        row.label->SetFixedHeight(kRowHeight);
        Add(row.label);
        for (std::size_t column = 0; column < columns; ++column) {
            auto* cell = new MatrixCell;
            cell->SetNormalImage(QString());
            cell->SetHotImage(QString());
            cell->SetPushedImage(QString());
            // The hooks capture the widget and not a model row, because the same widget shows
            // other rows after scrolling; SelectCell works out the row at the time of the click.
            cell->SetActivationHook([this, cell] { SelectCell(cell); });
            cell->SetKeyHook([this](QKeyEvent* event) { return OnCellKey(event); });
            cell->SetMenuHook([this, cell] { OpenMenuAt(cell); });
            Add(cell);
            row.cells.push_back(cell);
        }
        rows.push_back(std::move(row));
    }
    while (static_cast<int>(rows.size()) > count) DropLastRow();
}

void MatrixGrid::LayoutChildren() {
    const QRect content = ContentRect();
    const int cellWidth = CellWidth();
    std::vector<int> widths{kCodeWidth, kNameWidth};
    QStringList headerCells{captions.value(0), captions.value(1)};
    if (values != nullptr) {
        for (int32_t station : values->Stations()) {
            widths.push_back(cellWidth);
            headerCells << stationCaption.arg(station);
        }
    }
    header->SetColumns(widths);
    header->SetCells(headerCells);
    header->SetPos(QRect(content.left(), content.top(), content.width() - kScrollBarWidth, kRowHeight));
    // The header takes one row height and only whole rows count: a height of 10.5 rows leaves 9
    // lines. Too small a window gives none.
    BuildRows(std::max(0, (content.height() - kRowHeight) / kRowHeight));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const int top = content.top() + kRowHeight * (i + 1);
        rows[i].label->SetPos(QRect(content.left(), top, kCodeWidth + kNameWidth, kRowHeight));
        int x = content.left() + kCodeWidth + kNameWidth;
        for (MatrixCell* cell : rows[i].cells) {
            cell->SetPos(QRect(x, top, cellWidth, kRowHeight));
            x += cellWidth;
        }
    }
    // QRect::right() is the last pixel inside the rectangle, hence the + 1.
    scrollBar->setGeometry(content.right() + 1 - kScrollBarWidth, content.top() + kRowHeight, kScrollBarWidth,
                           std::max(0, content.height() - kRowHeight));
    scrollBar->show();
    UpdateRange();
}

void MatrixGrid::UpdateRange() {
    const int visible = std::max(1, static_cast<int>(rows.size()));
    {
        // Shrinking the range can clamp the value and emit valueChanged, which would fill the rows
        // midway; with signals blocked they are filled once, below.
        const QSignalBlocker block(scrollBar);
        // The last value puts the last row on the bottom line: 100 shown rows with 20 visible give
        // 0 to 80.
        scrollBar->setRange(0, std::max(0, static_cast<int>(shown.size()) - visible));
        scrollBar->setPageStep(visible);
        scrollBar->setSingleStep(1);
    }
    FillRows();
}

// Writes the current window of the model into the pool. Without a model, or past the end of shown,
// a row is hidden.
void MatrixGrid::FillRows() {
    const std::size_t top = static_cast<std::size_t>(scrollBar->value());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        RowControls& controls = rows[i];
        const std::size_t at = top + i;
        const bool inUse = values != nullptr && at < shown.size();
        controls.label->SetVisible(inUse);
        if (!inUse) {
            // Hidden rows lose their names, so a search by name cannot find a cell that still
            // carries an earlier code.
            controls.label->SetName(QString());
            for (MatrixCell* cell : controls.cells) {
                cell->SetVisible(false);
                cell->SetName(QString());
            }
            continue;
        }
        const std::size_t row = shown[at];
        const MatrixValues::Code& code = values->CodeAt(row);
        const QString codeText = QString::fromStdString(code.code);
        controls.label->SetName(QStringLiteral("MatrixRow/%1").arg(codeText));
        controls.label->SetCells({codeText, QString::fromStdString(code.name)});
        for (std::size_t column = 0; column < controls.cells.size(); ++column) {
            FillCell(controls.cells[column], row, column);
        }
    }
}

// Sets everything a reused cell displays, so nothing remains from its previous row. The spoken
// name adds the marks in words: 50 with both marks reads as "50", the differs word and the
// non-default word, joined by commas.
void MatrixGrid::FillCell(MatrixCell* cell, std::size_t row, std::size_t column) {
    const std::optional<int32_t> value = values->Value(row, column);
    const bool differs = values->DiffersFromRow(row, column);
    const bool nonDefault = values->DiffersFromDefault(row, column);
    const QString text = !value ? kNoValue : hooks.valueText ? hooks.valueText(row, *value) : QString::number(*value);
    QStringList spoken{text};
    if (!value) spoken << markWords[kNotReadWord];
    if (differs) spoken << markWords[kDiffersWord];
    if (nonDefault) spoken << markWords[kNonDefaultWord];
    spoken.removeAll(QString());
    cell->SetName(CellName(QString::fromStdString(values->CodeAt(row).code), values->StationAt(column)));
    cell->SetText(text);
    cell->SetSpokenName(spoken.join(QStringLiteral(", ")));
    cell->SetMarks(differs, nonDefault, selected && selected->first == row && selected->second == column);
    cell->SetVisible(true);
}

std::optional<std::pair<std::size_t, std::size_t>> MatrixGrid::Selected() const {
    return selected;
}

// Takes a model row, not a display line, and returns false without changing anything when that row
// is not shown or the column does not exist.
bool MatrixGrid::Select(std::size_t row, std::size_t column) {
    if (values == nullptr || column >= values->ColumnCount()) return false;
    const auto found = std::find(shown.begin(), shown.end(), row);
    if (found == shown.end()) return false;
    // Set before scrolling, since moving the scroll bar refills the rows and draws the selection
    // from this.
    selected = std::make_pair(row, column);
    const int index = static_cast<int>(found - shown.begin());
    const int visible = std::max(1, VisibleRows());
    if (index < TopRow()) {
        scrollBar->setValue(index);
    } else if (index >= TopRow() + visible) {
        // Scrolls just far enough to make the row the last visible one: index 25 with 20 visible
        // lines gives top 6, showing 6 to 25.
        scrollBar->setValue(index - visible + 1);
    }
    // Needed when no scrolling took place, because then nothing else has redrawn the marks.
    FillRows();
    // Focus follows the selection, as the cell may now be displayed by a different widget.
    if (MatrixCell* cell = CellOf(row, column)) cell->setFocus(Qt::OtherFocusReason);
    return true;
}

void MatrixGrid::MoveSelection(int rowStep, int columnStep) {
    if (values == nullptr || shown.empty() || values->ColumnCount() == 0) return;
    if (!selected) {
        Select(shown[static_cast<std::size_t>(std::min<int>(TopRow(), static_cast<int>(shown.size()) - 1))], 0);
        return;
    }
    const auto found = std::find(shown.begin(), shown.end(), selected->first);
    const int index = std::clamp(static_cast<int>(found - shown.begin()) + rowStep, 0,
                                 static_cast<int>(shown.size()) - 1);
    const int column = std::clamp(static_cast<int>(selected->second) + columnStep, 0,
                                  static_cast<int>(values->ColumnCount()) - 1);
    Select(shown[static_cast<std::size_t>(index)], static_cast<std::size_t>(column));
}

// Returns null when the model row is scrolled out of view or not shown, so callers must check.
MatrixCell* MatrixGrid::CellOf(std::size_t row, std::size_t column) const {
    const std::size_t top = static_cast<std::size_t>(scrollBar->value());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (top + i >= shown.size() || shown[top + i] != row) continue;
        return column < rows[i].cells.size() ? rows[i].cells[column] : nullptr;
    }
    return nullptr;
}

void MatrixGrid::SelectCell(MatrixCell* cell) {
    const std::size_t top = static_cast<std::size_t>(scrollBar->value());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto found = std::find(rows[i].cells.begin(), rows[i].cells.end(), cell);
        if (found == rows[i].cells.end() || top + i >= shown.size()) continue;
        Select(shown[top + i], static_cast<std::size_t>(found - rows[i].cells.begin()));
        return;
    }
}

void MatrixGrid::OpenMenuAt(MatrixCell* cell) {
    if (hooks.openMenu) hooks.openMenu(cell->mapToGlobal(cell->rect().bottomLeft()));
}

bool MatrixGrid::OnCellKey(QKeyEvent* event) {
    // One line less than a full page, so a line of the previous page stays in view.
    const int page = std::max(1, VisibleRows() - 1);
    switch (event->key()) {
        case Qt::Key_Up: MoveSelection(-1, 0); return true;
        case Qt::Key_Down: MoveSelection(1, 0); return true;
        case Qt::Key_Left: MoveSelection(0, -1); return true;
        case Qt::Key_Right: MoveSelection(0, 1); return true;
        case Qt::Key_PageUp: MoveSelection(-page, 0); return true;
        case Qt::Key_PageDown: MoveSelection(page, 0); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Menu:
            // Without a selection the key is left to the default handling; a selected cell
            // scrolled out of view uses up the key without opening a menu.
            if (!selected) return false;
            if (MatrixCell* cell = CellOf(selected->first, selected->second)) OpenMenuAt(cell);
            return true;
        default:
            return false;
    }
}

void MatrixGrid::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 per wheel notch, positive when turned away from the user: -240 gives -2 steps
    // and moves six rows down. The scroll bar limits the result to its range.
    const int steps = event->angleDelta().y() / 120;
    scrollBar->setValue(scrollBar->value() - steps * kWheelRows);
    event->accept();
}

// Covers the time when the grid itself has the focus, for instance before a cell is selected, with
// the same keys as in the cells.
void MatrixGrid::keyPressEvent(QKeyEvent* event) {
    if (OnCellKey(event)) {
        event->accept();
        return;
    }
    ui::Container::keyPressEvent(event);
}
