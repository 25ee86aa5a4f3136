#pragma once

#include <vector>

class QWidget;

namespace ui {

class Control;

// The controls that Tab visits in a window, in reading order: the skin's order of the tree, pages
// that are not shown and disabled or hidden controls left out. A list, combo box or edit is one stop
// (arrows move inside it).
class FocusChain {
public:
    static std::vector<Control*> Collect(Control* root, const QWidget* window);
    // The stop after (or before) the one that holds the focus widget, wrapping at the ends; none when
    // the window has no stop.
    static Control* Next(Control* root, const QWidget* window, const QWidget* focused, bool forward);
    // Whether Tab stops at the control.
    static bool IsStop(const Control* control, const QWidget* window);
};

}  // namespace ui
