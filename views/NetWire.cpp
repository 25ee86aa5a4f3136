/*
 * Fills a wire's rectangle with its colour; an empty rectangle draws nothing.
 */
#include "views/NetWire.h"

#include <QPainter>

void NetWire::Paint(QPainter& painter) const {
    if (pos.isEmpty()) return;
    painter.fillRect(pos, color);
}
