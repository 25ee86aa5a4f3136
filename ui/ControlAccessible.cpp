/*
 * Presents toolkit controls and windows to Qt's accessibility layer, so that screen readers and
 * test tools can read and operate them. A factory registered once wraps a control or window in an
 * adapter when Qt asks for one. The adapter works out role, name, state and actions from the live
 * control at each query, testing its class step by step; the first match wins, so the order of the
 * tests matters. Most actions are queued and run after the request has returned. In the other
 * direction, the Announce functions tell listening tools that something changed.
 */
#include "ui/ControlAccessible.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/Edit.h"
#include "ui/LabelMarkup.h"
#include "ui/List.h"
#include "ui/ListContainerElement.h"
#include "ui/ListHeader.h"
#include "ui/ListHeaderItem.h"
#include "ui/ListLabelElement.h"
#include "ui/MenuElement.h"
#include "ui/MenuWnd.h"
#include "ui/Option.h"
#include "ui/Progress.h"
#include "ui/RichEdit.h"
#include "ui/TabLayout.h"
#include "ui/TreeNode.h"
#include "ui/TreeView.h"

namespace ui {

namespace {

// A page tab is an Option that belongs to a group and is not a CheckBox. A CheckBox stays a toggle
// even when it has a group.
bool IsPageTab(const Control* control) {
    const auto* option = dynamic_cast<const Option*>(control);
    return option != nullptr && dynamic_cast<const CheckBox*>(control) == nullptr &&
           !option->GetGroup().isEmpty();
}

bool IsToggle(const Control* control) {
    return dynamic_cast<const Option*>(control) != nullptr && !IsPageTab(control);
}

// A container whose visible children are all page tabs is the row of tabs.
bool IsPageTabRow(const Control* control) {
    const auto* container = dynamic_cast<const Container*>(control);
    // A List is ruled out first, so it keeps its own role whatever its children are.
    if (container == nullptr || dynamic_cast<const List*>(control) != nullptr) return false;
    int tabs = 0;
    for (int i = 0; i < container->GetCount(); ++i) {
        const Control* child = container->GetItemAt(i);
        // A child with no text that is not a container, such as a plain spacer, is passed over. A
        // child with text or a nested container means that this is not a row of tabs.
        if (IsPageTab(child)) {
            ++tabs;
        } else if (!child->GetText().isEmpty() || dynamic_cast<const Container*>(child) != nullptr) {
            return false;
        }
    }
    // At least one tab is required, so an empty container is not taken for a tab row.
    return tabs > 0;
}

// Specific classes are tested before general ones, because a control can match several tests. Page
// tabs and toggles must come before Button, and the tab row before the plain Container, or they
// would be reported by the general role.
QAccessible::Role RoleOf(const Control* control) {
    if (auto* item = dynamic_cast<const MenuElement*>(control)) {
        // A menu entry without text is the dividing line between entries.
        return item->GetText().isEmpty() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    if (dynamic_cast<const TreeNode*>(control)) return QAccessible::TreeItem;
    if (dynamic_cast<const ListContainerElement*>(control)) return QAccessible::ListItem;
    if (dynamic_cast<const ListLabelElement*>(control)) return QAccessible::ListItem;
    if (dynamic_cast<const ListHeaderItem*>(control)) return QAccessible::ColumnHeader;
    if (IsPageTab(control)) return QAccessible::PageTab;
    if (IsToggle(control)) return QAccessible::CheckBox;
    if (dynamic_cast<const Button*>(control)) return QAccessible::Button;
    if (dynamic_cast<const Progress*>(control)) return QAccessible::ProgressBar;
    if (dynamic_cast<const Label*>(control)) return QAccessible::StaticText;
    if (dynamic_cast<const Edit*>(control) || dynamic_cast<const RichEdit*>(control)) {
        return QAccessible::EditableText;
    }
    if (dynamic_cast<const ComboBox*>(control)) return QAccessible::ComboBox;
    if (dynamic_cast<const TreeView*>(control)) return QAccessible::Tree;
    if (dynamic_cast<const List*>(control)) return QAccessible::List;
    if (dynamic_cast<const ListHeader*>(control)) return QAccessible::Row;
    if (IsPageTabRow(control)) return QAccessible::PageTabList;
    if (dynamic_cast<const Container*>(control)) return QAccessible::Pane;
    return QAccessible::Whitespace;
}

// Runs the closure after the current event, unless the control is gone by then.
void Later(Control* control, std::function<void(Control*)> action) {
    // Queuing lets the accessibility request return before the action runs, which matters when the
    // action opens a popup or destroys the control. The guard turns null if the control is deleted
    // in between.
    QPointer<Control> guard(control);
    QMetaObject::invokeMethod(
        control,
        [guard, action = std::move(action)] {
            if (guard) action(guard.data());
        },
        Qt::QueuedConnection);
}

// A doubled "&&" stands for a real ampersand, so it is parked as a control character while the
// single marks are removed. "Save && &Exit" becomes "Save & Exit".
QString WithoutMnemonic(QString caption) {
    caption.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return caption;
}

// The text of the label that stands just before a field in its row: what names the field for the user.
QString CaptionBefore(const Control* field) {
    const auto* row = dynamic_cast<const Container*>(field->GetParent());
    if (row == nullptr) return {};
    // Starts at 1 because the first child has nothing before it.
    for (int i = 1; i < row->GetCount(); ++i) {
        if (row->GetItemAt(i) != field) continue;
        const auto* label = dynamic_cast<const Label*>(row->GetItemAt(i - 1));
        // A button next to the field has its own caption and does not name the field, so the field
        // gets no name from it.
        if (label == nullptr || dynamic_cast<const Button*>(label) != nullptr) return {};
        return label->IsShowHtml() ? MarkupPlainText(label->GetText()) : WithoutMnemonic(label->GetText());
    }
    return {};
}

// Returning null for other objects lets Qt go on to its own handling, so ordinary widgets keep
// their standard interfaces. Qt takes ownership of the adapter that is returned.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* control = dynamic_cast<Control*>(object)) return new ControlAccessible(control);
    if (auto* window = dynamic_cast<WindowBase*>(object)) return new WindowAccessible(window);
    return nullptr;
}

}  // namespace

ControlAccessible::ControlAccessible(Control* control) : QAccessibleWidget(control, RoleOf(control)) {}

// The cast relies on the constructor, which accepts nothing but a Control.
Control* ControlAccessible::GetControl() const {
    return static_cast<Control*>(widget());
}

// Worked out again at each call, because the role given to the base class at construction can go
// stale, for example when a menu entry gets a text or an option gets a group.
QAccessible::Role ControlAccessible::role() const {
    return RoleOf(GetControl());
}

QString ControlAccessible::text(QAccessible::Text type) const {
    Control* control = GetControl();
    switch (type) {
        case QAccessible::Name: {
            // A spoken name wins over whatever would be derived from the control below.
            if (!control->GetSpokenName().isEmpty()) return control->GetSpokenName();
            // The text of an input field is its value, not its name. The name therefore comes from
            // the tooltip or, failing that, from the label just before the field.
            if (dynamic_cast<Edit*>(control) || dynamic_cast<RichEdit*>(control)) {
                const QString tip = control->GetToolTip();
                return tip.isEmpty() ? CaptionBefore(control) : tip;
            }
            auto* label = dynamic_cast<Label*>(control);
            const QString caption = label != nullptr && label->IsShowHtml()
                                        ? MarkupPlainText(control->GetText())
                                        : WithoutMnemonic(control->GetText());
            // A control without a caption, such as a button that shows only a picture, is named by
            // its tooltip.
            return caption.isEmpty() ? control->GetToolTip() : caption;
        }
        case QAccessible::Description:
            // Control::SetName stores the toolkit name here, which is what test tools search for.
            return control->accessibleDescription();
        case QAccessible::Value:
            if (auto* progress = dynamic_cast<Progress*>(control))
                return QString::number(progress->GetValue());
            if (auto* combo = dynamic_cast<ComboBox*>(control)) return combo->GetText();
            if (dynamic_cast<Edit*>(control) || dynamic_cast<RichEdit*>(control)) return control->GetText();
            return {};
        case QAccessible::Help:
            return control->GetToolTip();
        default:
            return QAccessibleWidget::text(type);
    }
}

QAccessible::State ControlAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    Control* control = GetControl();
    // Both flags count: the control's own, and Qt's, which is also off when an ancestor is
    // disabled. A control that is itself enabled inside a disabled panel is thus reported as
    // disabled.
    s.disabled = !control->IsEnabled() || !control->isEnabled();
    if (auto* tree = dynamic_cast<TreeNode*>(control)) {
        s.selectable = true;
        s.selected = tree->IsSelected();
        s.checkable = true;
        s.checked = tree->IsCheckBoxSelected();
        // A leaf gets none of the expansion states, so a reader does not offer to open it.
        if (tree->IsHasChild()) {
            s.expandable = true;
            s.expanded = tree->IsExpanded();
            s.collapsed = !tree->IsExpanded();
        }
    } else if (auto* row = dynamic_cast<ListContainerElement*>(control)) {
        s.selectable = true;
        s.selected = row->IsSelected();
    } else if (dynamic_cast<ListLabelElement*>(control)) {
        s.selectable = true;
        // A label element can sit in a combo box or in a list. In either case it is selected when
        // its index equals the parent's current selection.
        auto* combo = dynamic_cast<ComboBox*>(control->GetParent());
        if (combo != nullptr) s.selected = combo->GetItemIndex(control) == combo->GetCurSel();
        if (auto* list = dynamic_cast<List*>(control->GetParent())) {
            s.selected = list->GetItemIndex(control) == list->GetCurSel();
        }
    } else if (auto* item = dynamic_cast<MenuElement*>(control)) {
        s.checkable = item->IsChecked();
        s.checked = item->IsChecked();
    } else if (auto* option = dynamic_cast<Option*>(control)) {
        // Options share one selected flag, but it is reported as "selected" for a page tab and as
        // "checked" for a toggle, in line with the role.
        if (IsPageTab(control)) {
            s.selectable = true;
            s.selected = option->IsSelected();
        } else {
            s.checkable = true;
            s.checked = option->IsSelected();
        }
    } else if (auto* edit = dynamic_cast<Edit*>(control)) {
        s.readOnly = edit->IsReadOnly();
        s.editable = !edit->IsReadOnly();
        s.focusable = true;
    } else if (auto* richEdit = dynamic_cast<RichEdit*>(control)) {
        s.readOnly = richEdit->IsReadOnly();
        s.editable = !richEdit->IsReadOnly();
        s.multiLine = true;
        s.focusable = true;
    } else if (dynamic_cast<Progress*>(control)) {
        s.readOnly = true;
    } else if (dynamic_cast<ComboBox*>(control)) {
        s.hasPopup = true;
        s.focusable = true;
    }
    // When a proxy is set, the focus sits in the embedded widget. hasFocus() follows the proxy, so
    // the control itself is reported as focused.
    if (control->focusProxy() != nullptr) s.focused = control->hasFocus();
    return s;
}

// Returns the interface of the Qt editor embedded in an input field, or null for other controls.
// Qt's accessibility cache owns it, so callers must not delete it.
QAccessibleInterface* ControlAccessible::EditorInterface() const {
    Control* control = GetControl();
    if (auto* edit = dynamic_cast<Edit*>(control))
        return QAccessible::queryAccessibleInterface(edit->LineEdit());
    if (auto* richEdit = dynamic_cast<RichEdit*>(control)) {
        return QAccessible::queryAccessibleInterface(richEdit->TextEdit());
    }
    return nullptr;
}

void* ControlAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ValueInterface && dynamic_cast<Progress*>(GetControl())) {
        // The cast must name the interface before the pointer becomes a void*, because the caller
        // casts it straight back to that interface and its base may lie at a different address
        // within the object.
        return static_cast<QAccessibleValueInterface*>(this);
    }
    if (type == QAccessible::TextInterface || type == QAccessible::EditableTextInterface) {
        // Text access goes to the embedded editor, so Qt's own code deals with cursor, selection
        // and editing. Controls without an editor answer null.
        QAccessibleInterface* editor = EditorInterface();
        return editor ? editor->interface_cast(type) : nullptr;
    }
    return QAccessibleWidget::interface_cast(type);
}

// This list also decides what doAction accepts, so a new action has to be added in both places.
QStringList ControlAccessible::actionNames() const {
    Control* control = GetControl();
    if (!control->IsEnabled() || RoleOf(control) == QAccessible::Separator) return {};
    if (dynamic_cast<TreeNode*>(control)) return {pressAction(), toggleAction()};
    if (dynamic_cast<ListContainerElement*>(control)) return {pressAction()};
    // A label element offers an action only inside a combo box, where pressing it selects the
    // entry.
    if (dynamic_cast<ListLabelElement*>(control) && dynamic_cast<ComboBox*>(control->GetParent())) {
        return {pressAction()};
    }
    // Tested before Button, so toggles offer "toggle" while the remaining buttons, page tabs among
    // them, offer "press".
    if (IsToggle(control)) return {toggleAction()};
    if (dynamic_cast<Button*>(control)) return {pressAction()};
    if (dynamic_cast<ComboBox*>(control)) return {showMenuAction(), pressAction()};
    if (dynamic_cast<Edit*>(control) || dynamic_cast<RichEdit*>(control)) return {setFocusAction()};
    return {};
}

void ControlAccessible::doAction(const QString& actionName) {
    Control* control = GetControl();
    // Refuses whatever is not offered at this moment, which covers disabled controls and
    // separators.
    if (!actionNames().contains(actionName)) return;
    if (actionName == setFocusAction()) {
        // Focus is set at once, unlike the actions below, which go through Later.
        control->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Only the toggle action is handled here; pressing a node goes on to the tests below.
    if (dynamic_cast<TreeNode*>(control) && actionName == toggleAction()) {
        Later(control, [](Control* c) {
            auto* node = static_cast<TreeNode*>(c);
            // The current value is read when the queued call runs, not when it was requested, so
            // two quick toggles bring the box back to where it began.
            node->SetCheckBoxSelected(!node->IsCheckBoxSelected());
        });
        return;
    }
    if (auto* row = dynamic_cast<ListContainerElement*>(control)) {
        Q_UNUSED(row);
        Later(control, [](Control* c) { static_cast<ListContainerElement*>(c)->Select(); });
        return;
    }
    if (dynamic_cast<ListLabelElement*>(control)) {
        // The parent and the index are looked up when the call runs, since the entry may have
        // moved or left its combo box by then.
        Later(control, [](Control* c) {
            if (auto* combo = dynamic_cast<ComboBox*>(c->GetParent()))
                combo->SelectItem(combo->GetItemIndex(c), true);
        });
        return;
    }
    // Showing the menu and pressing both open the popup list.
    if (dynamic_cast<ComboBox*>(control)) {
        Later(control, [](Control* c) { static_cast<ComboBox*>(c)->DropDown()->showPopup(); });
        return;
    }
    // Serves press and toggle alike, since both lead to Activate.
    if (dynamic_cast<Button*>(control)) {
        Later(control, [](Control* c) { static_cast<Button*>(c)->Activate(); });
    }
}

QStringList ControlAccessible::keyBindingsForAction(const QString&) const {
    return {};
}

// Controls other than progress bars give an invalid QVariant, meaning no value. The maximum and
// minimum below do the same.
QVariant ControlAccessible::currentValue() const {
    auto* progress = dynamic_cast<Progress*>(GetControl());
    return progress ? QVariant(progress->GetValue()) : QVariant();
}

void ControlAccessible::setCurrentValue(const QVariant&) {
    // A progress bar shows the work's progress; no user sets it.
}

QVariant ControlAccessible::maximumValue() const {
    auto* progress = dynamic_cast<Progress*>(GetControl());
    return progress ? QVariant(progress->GetMaxValue()) : QVariant();
}

QVariant ControlAccessible::minimumValue() const {
    auto* progress = dynamic_cast<Progress*>(GetControl());
    return progress ? QVariant(progress->GetMinValue()) : QVariant();
}

QVariant ControlAccessible::minimumStepSize() const {
    return 1;
}

WindowAccessible::WindowAccessible(WindowBase* window) : QAccessibleWidget(window, QAccessible::Window) {}

// The popup menu is tested first, so it keeps its role whatever its modality. The modality is read
// at each call, so a window that is made modal later is reported as a dialog from then on.
QAccessible::Role WindowAccessible::role() const {
    const QWidget* window = widget();
    if (dynamic_cast<const MenuWnd*>(window)) return QAccessible::PopupMenu;
    if (window->windowModality() != Qt::NonModal) return QAccessible::Dialog;
    return QAccessible::Window;
}

QString WindowAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Name) return widget()->windowTitle();
    if (type == QAccessible::Description) return widget()->objectName();
    return QAccessibleWidget::text(type);
}

void InstallAccessibility() {
    // The initialiser of a static local runs once, so repeated calls do not register the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

// Leaves at once when no assistive tool is active. The flags say only which states changed and
// listeners read the new values through state(), so the control must be updated before this call,
// as Control::SetEnabled does.
void AnnounceStateChange(QWidget* widget, QAccessible::State changed) {
    if (!QAccessible::isActive()) return;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

// Unlike the other two announcements, the event carries the new value itself.
void AnnounceValueChange(QWidget* widget, int value) {
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent event(widget, value);
    QAccessible::updateAccessibility(&event);
}

// The event does not contain the new name. Listeners ask for it through text(), so the name must
// be stored beforehand, as Control::SetText and Control::SetSpokenName do.
void AnnounceNameChange(QWidget* widget) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

}  // namespace ui
