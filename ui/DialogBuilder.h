#pragma once

#include <QString>

#include "devicedata/XmlNesting.h"

namespace pugi {
class xml_node;
}

namespace ui {

class Control;
class PaintManager;

// Called with each element name of a skin that the toolkit does not know; returns a new control of
// the application's own class, or none (the element and everything in it is then left out).
class CreationCallback {
public:
    virtual ~CreationCallback() = default;
    virtual Control* CreateControl(const QString& className) = 0;
};

// Builds a control tree from a skin: a file name under the resource path, or XML text. The root
// element "Window" carries the window attributes (size, caption, sizebox, roundcorner, mininfo),
// its "Font" and "Default" elements fill the manager; its first control element becomes the root.
// Each element creates a control of its class, applies the class defaults and then its attributes
// in written order, and adds its child elements.
//
// Skins nested deeper than kMaxNesting elements are refused whole: building is recursive, and no real
// window needs that many levels.
class DialogBuilder {
public:
    static constexpr int kMaxNesting = kMaxXmlNesting;

    Control* Create(const QString& skin, const QString& type, CreationCallback* callback,
                    PaintManager* manager, Control* parent = nullptr);

    // The reason of the last failure ("file not found", a parse error ...); empty after success.
    QString GetLastError() const { return lastError; }

private:
    void ApplyWindowAttributes(const pugi::xml_node& window, PaintManager* manager);
    Control* BuildChildren(const pugi::xml_node& parentNode, Control* parent, CreationCallback* callback,
                           PaintManager* manager);
    Control* BuildElement(const pugi::xml_node& node, CreationCallback* callback, PaintManager* manager);

    QString lastError;
};

}  // namespace ui
