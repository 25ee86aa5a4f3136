#include "ui/FocusChain.h"

#include <algorithm>

#include "ui/ComboBox.h"
#include "ui/Container.h"
#include "ui/Control.h"
#include "ui/List.h"

namespace ui {

namespace {

// Controls whose inside is reached with the arrow keys, not with Tab.
bool IsSingleStop(const Control* control) {
    return dynamic_cast<const List*>(control) != nullptr ||
           dynamic_cast<const ComboBox*>(control) != nullptr || control->focusProxy() != nullptr;
}

void CollectInto(Control* control, const QWidget* window, std::vector<Control*>& stops) {
    if (!control->IsVisible() || !control->isVisibleTo(window)) return;
    if (FocusChain::IsStop(control, window)) stops.push_back(control);
    if (IsSingleStop(control)) return;
    auto* container = dynamic_cast<Container*>(control);
    if (container == nullptr) return;
    for (int i = 0; i < container->GetCount(); ++i) CollectInto(container->GetItemAt(i), window, stops);
}

}  // namespace

bool FocusChain::IsStop(const Control* control, const QWidget* window) {
    const QWidget* target = control->focusProxy() ? control->focusProxy() : control;
    return (target->focusPolicy() & Qt::TabFocus) && control->IsEnabled() && target->isEnabled() &&
           control->isVisibleTo(window);
}

std::vector<Control*> FocusChain::Collect(Control* root, const QWidget* window) {
    std::vector<Control*> stops;
    if (root != nullptr) CollectInto(root, window, stops);
    return stops;
}

Control* FocusChain::Next(Control* root, const QWidget* window, const QWidget* focused, bool forward) {
    const std::vector<Control*> stops = Collect(root, window);
    if (stops.empty()) return nullptr;
    auto current = stops.end();
    for (const QWidget* w = focused; w != nullptr && current == stops.end(); w = w->parentWidget()) {
        current = std::find(stops.begin(), stops.end(), w);
    }
    if (current == stops.end()) return forward ? stops.front() : stops.back();
    const auto index = static_cast<size_t>(current - stops.begin());
    const size_t count = stops.size();
    return stops[forward ? (index + 1) % count : (index + count - 1) % count];
}

}  // namespace ui
