#pragma once

#include "ui/Label.h"

namespace ui {

// A one-text entry of a list or a combo box.
class ListLabelElement : public Label {
public:
    QString GetClass() const override { return QStringLiteral("ListLabelElementUI"); }
};

}  // namespace ui
