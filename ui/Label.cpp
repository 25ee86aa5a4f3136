#include "ui/Label.h"

#include <QFontMetrics>
#include <algorithm>

#include "ui/AttributeValues.h"

namespace ui {

int Label::CaptionWidth() const {
    if (GetText().isEmpty()) return 0;
    QString caption = GetText();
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
    if (autoWidth && !GetText().isEmpty()) size.setWidth(std::max(GetMinWidth(), CaptionWidth()));
    return size;
}

void Label::SetText(const QString& value) {
    Control::SetText(value);
    // The width follows the caption.
    if (autoWidth) NeedParentUpdate();
}

void Label::SetAttribute(const QString& attribute, const QString& value) {
    if (attribute == "autowidth") {
        SetAutoWidth(AttributeValues::ParseBool(value));
    } else {
        Control::SetAttribute(attribute, value);
    }
}

void Label::PaintText(QPainter& painter) {
    DrawTextIn(painter, GetText(), IsEnabled() ? GetTextColor() : GetDisabledTextColor());
}

}  // namespace ui
