#pragma once

#include <QAccessibleWidget>

namespace ui {

class Control;
class WindowBase;

// What a screen reader (and the window tests) see of a toolkit control: the role of its kind, its
// caption as name, its control name as description, its state, the actions a user can take on it,
// and for progress bars, edits and rich edits the value and text interfaces. Actions run after the
// current event, as a click would, so a dialog they open never blocks the caller.
class ControlAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ControlAccessible(Control* control);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    Control* GetControl() const;
    // The text interfaces of the Qt editor inside an edit or rich edit, if this is one.
    QAccessibleInterface* EditorInterface() const;
};

// A toolkit window: a window, a dialog while it is modal, or a popup menu.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(WindowBase* window);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text type) const override;
};

// Registers the factory that gives toolkit controls and windows the interfaces above; idempotent.
void InstallAccessibility();

// Tells assistive tools that a control's state, value or name changed (no-op while none listens).
void AnnounceStateChange(QWidget* widget, QAccessible::State changed);
void AnnounceValueChange(QWidget* widget, int value);
void AnnounceNameChange(QWidget* widget);

}  // namespace ui
