/*
 * Measures and paints a caption, either plain or as markup runs. With autowidth on, a new text
 * asks the parent for a new layout, and EstimateSize puts the caption's width in place of the
 * control's own. PaintText draws plain captions directly and leaves markup to PaintMarkup, which
 * parses the caption anew at each paint and moves x rightwards run by run.
 */
#include "ui/Label.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "ui/AttributeValues.h"
#include "ui/LabelMarkup.h"

namespace ui {

int Label::CaptionWidth() const {
    if (GetText().isEmpty()) return 0;
    QString caption = showHtml ? MarkupPlainText(GetText()) : GetText();
    caption.remove(QLatin1Char('&'));
    const QMargins padding = GetTextPadding();
    // One pixel each side keeps antialiased edges inside.
    return QFontMetrics(font()).horizontalAdvance(caption) + padding.left() + padding.right() + 2;
}

void Label::SetAutoWidth(bool value) {
    autoWidth = value;
    NeedParentUpdate();
}

QSize Label::EstimateSize(const QSize& available) const {
    QSize size = Control::EstimateSize(available);
    // The minimum width still holds: a caption needing 40 pixels in a label with a minimum of 60
    // gives 60. An empty caption keeps the base size.
    if (autoWidth && !GetText().isEmpty()) size.setWidth(std::max(GetMinWidth(), CaptionWidth()));
    return size;
}

void Label::SetShowHtml(bool value) {
    showHtml = value;
    update();
}

void Label::SetText(const QString& value) {
    Control::SetText(value);
    // The width follows the caption.
    if (autoWidth) NeedParentUpdate();
}

void Label::SetAttribute(const QString& attribute, const QString& value) {
    if (attribute == "autowidth") {
        SetAutoWidth(AttributeValues::ParseBool(value));
    } else if (attribute == "showhtml") {
        SetShowHtml(AttributeValues::ParseBool(value));
    } else {
        Control::SetAttribute(attribute, value);
    }
}

void Label::PaintText(QPainter& painter) {
    if (showHtml) {
        PaintMarkup(painter);
        return;
    }
    DrawTextIn(painter, GetText(), IsEnabled() ? GetTextColor() : GetDisabledTextColor());
}

void Label::PaintMarkup(QPainter& painter) {
    const QRect area = rect().marginsRemoved(GetTextPadding());
    const QColor ownColor = IsEnabled() ? GetTextColor() : GetDisabledTextColor();
    painter.setFont(font());
    const QFontMetrics metrics(font());
    int x = area.left();
    for (const MarkupRun& run : ParseLabelMarkup(GetText())) {
        if (x >= area.right()) break;
        switch (run.kind) {
            case MarkupRun::Kind::kSpace:
                x += run.space;
                break;
            case MarkupRun::Kind::kImage: {
                const QImage* image = GetManager() ? GetManager()->GetImage(run.text) : nullptr;
                // This break leaves only the switch: an image that cannot be had takes no room,
                // and the next run follows at the same x.
                if (image == nullptr || image->isNull()) break;
                const QSize size = image->size().boundedTo(area.size());
                painter.drawImage(QRect(QPoint(x, area.center().y() - size.height() / 2), size), *image);
                x += size.width();
                break;
            }
            case MarkupRun::Kind::kText: {
                painter.setPen(run.color.isValid() ? run.color : ownColor);
                // right() is the last pixel inside, so with right() at 99 and x at 40 there are 60
                // pixels left.
                const QRect textArea(x, area.top(), area.right() - x + 1, area.height());
                const QString shown = metrics.elidedText(run.text, Qt::ElideRight, textArea.width());
                painter.drawText(
                    textArea, static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), shown);
                // Advances by the shortened text, so x follows what was really drawn.
                x += metrics.horizontalAdvance(shown);
                break;
            }
        }
    }
}

}  // namespace ui
