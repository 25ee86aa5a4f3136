#pragma once

#include <vector>

#include "ui/HorizontalLayout.h"

class QKeyEvent;

namespace ui {

class List;

// A row of a list that holds controls. With a list header, child i is placed in column i
// (centred when it has a fixed size); without one the children sit side by side.
class ListContainerElement : public HorizontalLayout {
public:
    QString GetClass() const override { return QStringLiteral("ListContainerElementUI"); }

    // The list this row belongs to, found through its parents.
    List* GetOwnerList() const;
    int GetIndex() const;
    bool IsSelected() const;
    // The owning list's column rectangles in this row's coordinates, spanning the row's height.
    std::vector<QRect> GetColumnSpans() const;
    // Selects this row in its list and raises "itemclick", as a click on it does.
    void Select();
    // A key pressed while this row is the list's current one; true when the row used it (a row of
    // controls ticks its box on Space, say). The list handles what the row leaves.
    virtual bool OnRowKey(QKeyEvent*) { return false; }

protected:
    void LayoutChildren() override;
    void PaintBkColor(QPainter& painter) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool hot = false;
};

}  // namespace ui
