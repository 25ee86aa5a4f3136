/*
 * An option is a button that holds a selected state and, under a group name, is listed with its
 * paint manager so that the others of the group can be found. SetGroup, SetManager and the
 * destructor keep that listing in step with the name and the manager. A click first runs the
 * button's own action and then changes the state through Selected, which clears the rest of the
 * group, calls the hook and notifies.
 */
#include "ui/Option.h"

#include <QPainter>

#include "ui/AttributeValues.h"
#include "ui/ControlAccessible.h"
#include "ui/PaintManager.h"
#include "ui/ThreadCheck.h"

namespace ui {

Option::~Option() {
    // The manager lists plain pointers, so the option must leave its group before it goes.
    if (PaintManager* m = GetManager(); m && !group.isEmpty()) m->RemoveOptionGroup(group, this);
}

void Option::SetGroup(const QString& value) {
    UI_CHECK_WINDOW_THREAD();
    PaintManager* m = GetManager();
    // Leaving needs the old name, so it comes before the assignment. Without a manager just the
    // name is kept, and SetManager registers it later.
    if (m && !group.isEmpty()) m->RemoveOptionGroup(group, this);
    group = value;
    if (m && !group.isEmpty()) m->AddOptionGroup(group, this);
}

void Option::SetManager(PaintManager* paintManager, Control* parent) {
    PaintManager* previous = GetManager();
    if (previous && previous != paintManager && !group.isEmpty()) previous->RemoveOptionGroup(group, this);
    Button::SetManager(paintManager, parent);
    if (paintManager && !group.isEmpty()) paintManager->AddOptionGroup(group, this);
}

void Option::Selected(bool value, bool notify) {
    UI_CHECK_WINDOW_THREAD();
    // Setting the same state again has no effect, so neither the hook nor "selectchanged" repeats.
    if (selected == value) return;
    selected = value;
    update();
    QAccessible::State changed;
    changed.checked = true;
    changed.selected = true;
    AnnounceStateChange(this, changed);
    PaintManager* m = GetManager();
    if (!group.isEmpty()) {
        // A cleared member of a group calls its hook but raises no "selectchanged". When B
        // replaces A, the order is A's hook with false, B's hook with true, then the notification
        // from B.
        if (!selected) {
            if (selectionHook) selectionHook(false);
            return;
        }
        if (m) {
            for (Option* other : m->GetOptionGroup(group)) {
                if (other != this) other->Selected(false, notify);
            }
        }
    }
    if (selectionHook) selectionHook(selected);
    if (notify) Notify(QStringLiteral("selectchanged"));
}

void Option::Activate() {
    if (!IsEnabled()) return;
    // Keep this control alive only through its manager: the click handler may remove it.
    QPointer<Option> self(this);
    Button::Activate();
    if (!self) return;
    if (!group.isEmpty()) {
        // Clicking the selected option of a group leaves it selected; without a group a click
        // toggles.
        Selected(true);
    } else {
        Selected(!selected);
    }
}

void Option::SetSelectedImage(const QString& descriptor) {
    UI_CHECK_WINDOW_THREAD();
    selectedImage = descriptor;
    update();
}

void Option::SetSelectedHotImage(const QString& descriptor) {
    UI_CHECK_WINDOW_THREAD();
    selectedHotImage = descriptor;
    update();
}

void Option::SetAttribute(const QString& attribute, const QString& value) {
    using namespace AttributeValues;
    if (attribute == "group") {
        SetGroup(value);
    } else if (attribute == "selected") {
        // Raises no "selectchanged" for the initial state, though a hook still runs.
        Selected(ParseBool(value), false);
    } else if (attribute == "selectedimage") {
        SetSelectedImage(value);
    } else if (attribute == "selectedhotimage") {
        SetSelectedHotImage(value);
    } else if (attribute == "selectedtextcolor") {
        selectedTextColor = ParseColor(value);
    } else if (attribute == "selectedbkcolor") {
        selectedBkColor = ParseColor(value);
    } else {
        Button::SetAttribute(attribute, value);
    }
}

void Option::PaintStatusImage(QPainter& painter) {
    if (selected) {
        if (selectedBkColor.isValid()) painter.fillRect(rect(), selectedBkColor);
        // If the hot image does not draw, the selected image is tried, and after that the button's
        // normal look.
        if ((IsHot() || IsPushed()) && DrawImage(painter, selectedHotImage)) return;
        if (DrawImage(painter, selectedImage)) return;
    }
    Button::PaintStatusImage(painter);
}

void Option::PaintText(QPainter& painter) {
    if (selected && selectedTextColor.isValid() && IsEnabled()) {
        DrawTextIn(painter, GetText(), selectedTextColor);
        return;
    }
    Button::PaintText(painter);
}

}  // namespace ui
