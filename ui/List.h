#pragma once

#include <vector>

#include "ui/VerticalLayout.h"

namespace ui {

class ListBody;
class ListHeader;

// A list: an optional header of columns over a scrolling body of rows. The item operations
// (count, item at, add, remove ...) work on the rows; a ListHeader added from a skin becomes the
// header. Clicking a row selects it ("itemselect" from the list, "itemclick" from the row).
class List : public VerticalLayout {
public:
    List();

    QString GetClass() const override { return QStringLiteral("ListUI"); }

    ListHeader* GetHeader() const { return header; }
    ListBody* GetBody() const { return body; }
    // Column rectangles of the header, in this list's coordinates (the list info of the rows).
    std::vector<QRect> GetColumnRects() const;

    int GetCount() const override;
    Control* GetItemAt(int index) const override;
    int GetItemIndex(Control* control) const override;
    bool SetItemIndex(Control* control, int index) override;
    bool Add(Control* control) override;
    bool AddAt(Control* control, int index) override;
    bool Remove(Control* control) override;
    bool RemoveAt(int index) override;
    void RemoveAll() override;

    int GetCurSel() const { return currentSelection; }
    virtual bool SelectItem(int index);

    QColor GetItemSelectedBkColor() const { return itemSelectedBkColor; }
    QColor GetItemHotBkColor() const { return itemHotBkColor; }

    void SetScrollPos(const QSize& pos);
    QSize GetScrollPos() const;
    // Scrolls the body so that the row is wholly in view.
    void EnsureVisible(int index);
    // Width of the header's columns; wider than the list, the list scrolls sideways.
    int GetColumnsWidth() const;
    QScrollBar* GetHorizontalScrollBar() const { return horizontalScrollBar; }

    void SetAttribute(const QString& attribute, const QString& value) override;

protected:
    void LayoutChildren() override;
    // Up, Down, Home, End, Page Up and Page Down move the selection; Enter activates the row.
    void keyPressEvent(QKeyEvent* event) override;

private:
    ListHeader* header;
    ListBody* body;
    QScrollBar* horizontalScrollBar;
    int currentSelection = -1;
    QColor itemSelectedBkColor = QColor(0xC1, 0xE3, 0xFF);
    QColor itemHotBkColor = QColor(0xE9, 0xF5, 0xFF);
};

}  // namespace ui
