#pragma once

#include "ui/HorizontalLayout.h"

namespace ui {

// The row of column captions above a list's body.
class ListHeader : public HorizontalLayout {
public:
    QString GetClass() const override { return QStringLiteral("ListHeaderUI"); }
};

}  // namespace ui
