#pragma once

#include "ui/Container.h"

namespace ui {

// Children stacked top to bottom: fixed heights are kept, the rest share what is left; widths fill
// the container unless fixed. Scrolls when "vscrollbar" is set and the children do not fit.
class VerticalLayout : public Container {
public:
    QString GetClass() const override { return QStringLiteral("VerticalLayoutUI"); }

protected:
    void LayoutChildren() override;
};

}  // namespace ui
