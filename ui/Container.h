#pragma once

#include <vector>

#include "ui/Control.h"

class QScrollBar;

namespace ui {

// A control that holds an ordered list of child controls and owns them: removing a child destroys it.
// The plain container gives every child the whole inner rectangle (less the child's padding), or its
// fixed size from the top-left corner; floating children sit at their own position.
class Container : public Control {
public:
    Container();
    ~Container() override;

    QString GetClass() const override { return QStringLiteral("ContainerUI"); }

    virtual int GetCount() const;
    virtual Control* GetItemAt(int index) const;
    virtual int GetItemIndex(Control* control) const;
    virtual bool SetItemIndex(Control* control, int index);
    virtual bool Add(Control* control);
    virtual bool AddAt(Control* control, int index);
    virtual bool Remove(Control* control);
    virtual bool RemoveAt(int index);
    virtual void RemoveAll();

    // Removed children are destroyed when this is set (the default); otherwise only detached.
    void SetAutoDestroy(bool value) { autoDestroy = value; }
    bool IsAutoDestroy() const { return autoDestroy; }
    // Destroy removed children after the current event (the default), so a child may remove itself
    // from its own click; false destroys them at once.
    void SetDelayedDestroy(bool value) { delayedDestroy = value; }
    bool IsDelayedDestroy() const { return delayedDestroy; }

    QMargins GetInset() const { return inset; }
    void SetInset(const QMargins& value);
    int GetChildPadding() const { return childPadding; }
    void SetChildPadding(int value);

    // Vertical scrolling of children that do not fit.
    void EnableScrollBar(bool vertical);
    bool HasScrollBar() const { return scrollEnabled; }
    QSize GetScrollPos() const;
    void SetScrollPos(const QSize& pos);
    QSize GetScrollRange() const;
    void HomeUp() { SetScrollPos(QSize(0, 0)); }

    void SetPos(const QRect& rect) override;
    void SetAttribute(const QString& attribute, const QString& value) override;
    void SetManager(PaintManager* paintManager, Control* parent) override;
    Control* FindControl(const QString& controlName) override;
    void NeedUpdate() override;

    // Lays the children out again after the current event (coalesces many adds).
    void ScheduleLayout();
    // Lays the children out now.
    void LayoutNow();

protected:
    // Places the children inside the content rectangle; subclasses arrange them their own way.
    virtual void LayoutChildren();
    // Inner rectangle: the control less its inset and the scroll bar.
    QRect ContentRect() const;
    void PlaceFloating(Control* child, const QRect& content);
    // The list of children as held (subclasses that forward items elsewhere still use this).
    const std::vector<Control*>& Items() const { return items; }
    bool InsertItem(Control* control, int index);
    bool RemoveItem(Control* control);
    // Called when a child's text changes (combo boxes mirror their entries).
    virtual void OnItemChanged(Control* item) {}
    // Updates the scroll bar for a content of the given height; returns the scroll offset.
    int UpdateScrollRange(int contentHeight);
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class Control;
    void ForgetItem(Control* control);
    void Destroy(Control* control);

    std::vector<Control*> items;
    QMargins inset;
    int childPadding = 0;
    bool autoDestroy = true;
    bool delayedDestroy = true;
    bool layoutPending = false;
    bool scrollEnabled = false;
    QScrollBar* scrollBar = nullptr;
};

}  // namespace ui
