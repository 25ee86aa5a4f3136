#pragma once

#include "ui/LinearLayout.h"

namespace ui {

// Children stacked top to bottom: fixed heights are kept, the rest share what is left; widths fill
// the container unless fixed. Scrolls when "vscrollbar" is set and the children do not fit.
class VerticalLayout : public LinearLayout {
public:
    VerticalLayout() : LinearLayout(Axis::kColumn) {}
    QString GetClass() const override { return QStringLiteral("VerticalLayoutUI"); }
};

}  // namespace ui
