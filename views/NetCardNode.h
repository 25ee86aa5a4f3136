#pragma once

#include "ui/Container.h"

// The communication card drawn on the bus diagram between the PC and the stations. A picture only:
// it never opens a link (the link devices belong to the application context).
class NetCardNode : public ui::Container {
public:
    // The class name the skins and the layout know the node by.
    QString GetClass() const override { return QStringLiteral("485NetCard"); }
};
