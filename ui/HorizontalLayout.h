#pragma once

#include "ui/LinearLayout.h"

namespace ui {

// Children side by side from left to right: fixed widths are kept, the rest share what is left;
// heights fill the container unless fixed.
class HorizontalLayout : public LinearLayout {
public:
    HorizontalLayout() : LinearLayout(Axis::kRow) {}
    QString GetClass() const override { return QStringLiteral("HorizontalLayoutUI"); }
};

}  // namespace ui
