/*
 * Lays out a parameter row by the owning list's column spans, choosing the placement of each child
 * by its class name. The result tells the caller whether the columns were applied.
 */
#include "views/RowLayout.h"

#include "ui/ListContainerElement.h"

namespace {

constexpr int kLabelInset = 5;

bool IsCentredClass(const QString& className) {
    return className == QLatin1String("ButtonUI") || className == QLatin1String("CheckBoxUI") ||
           className == QLatin1String("EditUI") || className == QLatin1String("ComboBoxUI");
}

}  // namespace

bool LayoutParameterRowCells(ui::ListContainerElement& row) {
    const std::vector<QRect> spans = row.GetColumnSpans();
    // No spans means no child has been moved, and false leaves the arranging to the caller.
    if (spans.empty()) return false;
    const int rowTop = 0;
    const int rowHeight = row.height();
    for (int i = 0; i < row.GetCount(); ++i) {
        ui::Control* child = row.GetItemAt(i);
        if (i >= static_cast<int>(spans.size())) {
            // A child beyond the last column gets an empty rectangle, so it takes no space.
            child->SetPos(QRect());
            continue;
        }
        const QRect& column = spans[static_cast<size_t>(i)];
        const QString className = child->GetClass();
        const int fixedHeight = child->GetFixedHeight();
        const int top = rowTop + (rowHeight - fixedHeight) / 2;
        if (IsCentredClass(className)) {
            const int fixedWidth = child->GetFixedWidth();
            const int left = column.left() + (column.width() - fixedWidth) / 2;
            child->SetPos(QRect(left, top, fixedWidth, fixedHeight));
        } else if (className == QLatin1String("LabelUI")) {
            // A column of 100 leaves 90 for the label; one narrower than 10 would go negative and
            // is held at 0 below.
            const int width = column.width() - 2 * kLabelInset;
            child->SetPos(QRect(column.left() + kLabelInset, top, width < 0 ? 0 : width, fixedHeight));
        }
    }
    return true;
}
