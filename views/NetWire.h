#pragma once

#include <QColor>
#include <QMargins>
#include <QRect>

class QPainter;

// One line of the bus diagram: a bar of one colour, horizontal or vertical. Wires are drawn by the
// bus view itself and are not its children, so they take no part in the children's layout.
class NetWire {
public:
    enum class Direction { kHorizontal, kVertical };

    NetWire(Direction direction, QColor color, QMargins padding, int fixedWidth, int fixedHeight)
        : direction(direction),
          color(color),
          padding(padding),
          fixedWidth(fixedWidth),
          fixedHeight(fixedHeight) {}

    Direction GetDirection() const { return direction; }
    QColor GetColor() const { return color; }
    QMargins GetPadding() const { return padding; }
    int GetFixedWidth() const { return fixedWidth; }
    int GetFixedHeight() const { return fixedHeight; }
    int OuterWidth() const { return fixedWidth + padding.left() + padding.right(); }
    int OuterHeight() const { return fixedHeight + padding.top() + padding.bottom(); }

    QRect GetPos() const { return pos; }
    void SetPos(const QRect& rect) { pos = rect; }
    void MoveVertically(int dy) { pos.translate(0, dy); }

    void Paint(QPainter& painter) const;

private:
    Direction direction;
    QColor color;
    QMargins padding;
    int fixedWidth;
    int fixedHeight;
    QRect pos;
};
