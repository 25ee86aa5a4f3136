#include "ui/FocusChain.h"

#include <algorithm>

#include "ui/ComboBox.h"
#include "ui/Container.h"
#include "ui/Control.h"
#include "ui/List.h"
#include "ui/ListContainerElement.h"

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

// Every control of the tree in reading order, shown or not.
void CollectAll(Control* control, std::vector<Control*>& all) {
    all.push_back(control);
    auto* container = dynamic_cast<Container*>(control);
    if (container == nullptr) return;
    for (int i = 0; i < container->GetCount(); ++i) CollectAll(container->GetItemAt(i), all);
}

// The first stop after (or the last before) the control that holds the focused widget, wrapping at
// the ends; none when the focused widget is not in the tree.
Control* NeighbourInReadingOrder(Control* root, const std::vector<Control*>& stops, const QWidget* focused,
                                 bool forward) {
    if (root == nullptr || focused == nullptr) return nullptr;
    std::vector<Control*> all;
    CollectAll(root, all);
    auto position = all.end();
    for (const QWidget* w = focused; w != nullptr && position == all.end(); w = w->parentWidget()) {
        position = std::find(all.begin(), all.end(), w);
    }
    if (position == all.end()) return nullptr;
    const auto isStop = [&stops](Control* c) { return std::find(stops.begin(), stops.end(), c) != stops.end(); };
    if (forward) {
        auto found = std::find_if(position + 1, all.end(), isStop);
        return found != all.end() ? *found : stops.front();
    }
    auto found = std::find_if(std::make_reverse_iterator(position), all.rend(), isStop);
    return found != all.rend() ? *found : stops.back();
}

// Inside a list row (its value cell, its buttons) Tab moves between the row's controls; past the
// last one it leaves the list forward, before the first one it goes back to the list itself.
Control* NextInRow(const QWidget* window, const QWidget* focused, bool forward) {
    ListContainerElement* row = nullptr;
    const QWidget* inside = nullptr;
    for (const QWidget* w = focused; w != nullptr && row == nullptr; w = w->parentWidget()) {
        row = dynamic_cast<ListContainerElement*>(const_cast<QWidget*>(w));
        if (row == nullptr) inside = w;
    }
    if (row == nullptr || inside == nullptr || row->GetOwnerList() == nullptr) return nullptr;
    std::vector<Control*> stops;
    for (int i = 0; i < row->GetCount(); ++i) CollectInto(row->GetItemAt(i), window, stops);
    auto current = stops.end();
    for (const QWidget* w = focused; w != nullptr && w != row && current == stops.end(); w = w->parentWidget()) {
        current = std::find(stops.begin(), stops.end(), w);
    }
    if (current == stops.end()) return nullptr;
    if (forward) return current + 1 != stops.end() ? *(current + 1) : nullptr;
    return current != stops.begin() ? *(current - 1) : row->GetOwnerList();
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
    if (Control* inRow = NextInRow(window, focused, forward)) return inRow;
    const std::vector<Control*> stops = Collect(root, window);
    if (stops.empty()) return nullptr;
    auto current = stops.end();
    for (const QWidget* w = focused; w != nullptr && current == stops.end(); w = w->parentWidget()) {
        current = std::find(stops.begin(), stops.end(), w);
    }
    if (current == stops.end()) {
        // The focus holder is no stop (it has just disabled or hidden itself): its neighbour in
        // reading order takes over, not the first control of the window.
        if (Control* neighbour = NeighbourInReadingOrder(root, stops, focused, forward)) return neighbour;
        return forward ? stops.front() : stops.back();
    }
    const auto index = static_cast<size_t>(current - stops.begin());
    const size_t count = stops.size();
    return stops[forward ? (index + 1) % count : (index + count - 1) % count];
}

}  // namespace ui
