#pragma once

#include "ui/VerticalLayout.h"

namespace ui {

// The scrolling part of a list that holds its rows.
class ListBody : public VerticalLayout {
public:
    ListBody() { EnableScrollBar(true); }
    QString GetClass() const override { return QStringLiteral("ListBodyUI"); }
};

}  // namespace ui
