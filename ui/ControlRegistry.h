#pragma once

#include <QString>

namespace ui {

class Control;

// The toolkit's own control classes by skin element name ("Button", "VerticalLayout", ...); the
// element name is the class name without its "UI" ending.
class ControlRegistry {
public:
    // A new control for the element name, or none when the toolkit has no such class.
    static Control* Create(const QString& elementName);
};

}  // namespace ui
