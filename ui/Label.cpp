#include "ui/Label.h"

namespace ui {

void Label::PaintText(QPainter& painter) {
    DrawTextIn(painter, GetText(), IsEnabled() ? GetTextColor() : GetDisabledTextColor());
}

}  // namespace ui
