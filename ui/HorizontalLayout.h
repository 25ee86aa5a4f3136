#pragma once

#include "ui/Container.h"

namespace ui {

// Children side by side from left to right: fixed widths are kept, the rest share what is left;
// heights fill the container unless fixed.
class HorizontalLayout : public Container {
public:
    QString GetClass() const override { return QStringLiteral("HorizontalLayoutUI"); }

protected:
    void LayoutChildren() override;
};

}  // namespace ui
