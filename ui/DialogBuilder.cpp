/*
 * Turns skin XML into a tree of live controls. Create loads and checks the document, then takes
 * one of two ways: a Window element sets up the manager and has its children built, while another
 * element is itself the root control. BuildElement and BuildChildren call each other down the
 * tree, so a control has its attributes and its own children before it joins its parent. The
 * window's class defaults must reach the manager before building starts, because BuildElement
 * reads them from there. When no control results, Create returns null and leaves the reason in
 * lastError.
 */
#include "ui/DialogBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pugixml.hpp>

#include <limits>

#include "devicedata/XmlNesting.h"
#include "ui/AttributeValues.h"
#include "ui/Container.h"
#include "ui/ControlRegistry.h"
#include "ui/PaintManager.h"

namespace ui {

using namespace AttributeValues;

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Skins are UTF-8 text, the form whose nesting is measured before the parser sees it.
bool LoadSkin(const QString& skin, pugi::xml_document& doc, QString& error) {
    QByteArray bytes;
    // Leading blanks are ignored in telling XML text from a file name, so an indented literal
    // still counts as XML.
    if (skin.trimmed().startsWith('<')) {
        bytes = skin.toUtf8();
    } else {
        const QString path =
            QFileInfo(skin).isAbsolute() ? skin : QDir(PaintManager::GetResourcePath()).filePath(skin);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("skin not found: ") + path;
            return false;
        }
        bytes = file.readAll();
    }
    // The check works on the raw bytes, so a document that is too deep is neither parsed nor
    // handed to the recursive builders.
    if (XmlNestedTooDeep(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                         DialogBuilder::kMaxNesting)) {
        error = QStringLiteral("skin nested deeper than %1 levels").arg(DialogBuilder::kMaxNesting);
        return false;
    }
    // Naming the encoding stops pugixml from guessing one, so it reads the bytes in the same form
    // as the nesting check did.
    const pugi::xml_parse_result result = doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()),
                                                          pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        error = QStringLiteral("skin not readable: ") + Text(result.description());
        return false;
    }
    return true;
}

}  // namespace

Control* DialogBuilder::Create(const QString& skin, const QString& type, CreationCallback* callback,
                               PaintManager* manager, Control* parent) {
    lastError.clear();
    pugi::xml_document doc;
    if (!LoadSkin(skin, doc, lastError)) return nullptr;
    pugi::xml_node top = doc.document_element();
    if (top.empty()) {
        lastError = QStringLiteral("empty skin");
        return nullptr;
    }
    // An empty type accepts whatever root the skin has. With type "Button", a Button or a Window
    // root passes and a Label root is refused.
    if (!type.isEmpty() && Text(top.name()) != type && Text(top.name()) != "Window") {
        lastError = QStringLiteral("skin of another type: ") + Text(top.name());
        return nullptr;
    }
    if (std::string_view(top.name()) == "Window") {
        if (manager) ApplyWindowAttributes(top, manager);
        Control* root = BuildChildren(top, parent, callback, manager);
        if (root == nullptr) lastError = QStringLiteral("skin builds nothing");
        return root;
    }
    // A skin without a Window element is one control tree (item templates, card nodes).
    Control* root = BuildElement(top, callback, manager);
    if (root && parent) {
        if (auto* container = dynamic_cast<Container*>(parent)) container->Add(root);
    }
    if (root == nullptr && lastError.isEmpty()) lastError = QStringLiteral("skin builds nothing");
    return root;
}

void DialogBuilder::ApplyWindowAttributes(const pugi::xml_node& window, PaintManager* manager) {
    for (const pugi::xml_attribute& attribute : window.attributes()) {
        const std::string_view name = attribute.name();
        const QString value = Text(attribute.value());
        if (name == "size") {
            manager->SetInitSize(ParseSize(value));
        } else if (name == "caption") {
            manager->SetCaptionRect(ParseRect(value));
        } else if (name == "sizebox") {
            manager->SetSizeBox(ParseMargins(value));
        } else if (name == "roundcorner") {
            manager->SetRoundCorner(ParseSize(value));
        } else if (name == "mininfo") {
            manager->SetMinInfo(ParseSize(value));
        } else if (name == "title") {
            manager->SetTitle(value);
        } else if (name == "defaultfocus") {
            manager->SetDefaultFocus(value);
        }
    }
    int nextFontId = 0;
    for (const pugi::xml_node& node : window.children()) {
        const std::string_view name = node.name();
        if (name == "Font") {
            FontInfo info;
            info.family = Text(node.attribute("name").as_string("DejaVu Sans"));
            info.size = node.attribute("size").as_int(12);
            info.bold = node.attribute("bold").as_bool(false);
            info.underline = node.attribute("underline").as_bool(false);
            info.italic = node.attribute("italic").as_bool(false);
            // The count starts at 0 and follows explicit ids: three fonts with no id, id 5 and no
            // id get 0, 5 and 6.
            const int id = node.attribute("id").as_int(nextFontId);
            // An element without an id takes the number after the one before; none comes after the largest.
            nextFontId = id < std::numeric_limits<int>::max() ? id + 1 : id;
            manager->AddFont(id, info);
            if (node.attribute("default").as_bool(false)) manager->SetDefaultFont(info);
        } else if (name == "Default") {
            manager->AddDefaultAttributeList(Text(node.attribute("name").as_string()),
                                             Text(node.attribute("value").as_string()));
        }
    }
}

// Returns the first control that was kept, or null when there was none. With a parent, the
// children are added to it in document order.
Control* DialogBuilder::BuildChildren(const pugi::xml_node& parentNode, Control* parent,
                                      CreationCallback* callback, PaintManager* manager) {
    Control* first = nullptr;
    for (const pugi::xml_node& node : parentNode.children()) {
        // Text between elements is a node too, with an empty name, and must not reach the class
        // lookup.
        if (node.type() != pugi::node_element) continue;
        const std::string_view name = node.name();
        // These elements carry settings, not controls; without this test their names would be
        // looked up as classes and offered to the callback, at whatever depth they stand.
        if (name == "Font" || name == "Default" || name == "Image") continue;
        Control* control = BuildElement(node, callback, manager);
        if (control == nullptr) continue;
        if (parent) {
            // A control is kept only if its parent is a container and Add accepts it. Otherwise it
            // is deleted at once and cannot become the returned first control.
            if (auto* container = dynamic_cast<Container*>(parent); container && container->Add(control)) {
                // added
            } else {
                delete control;
                continue;
            }
        }
        if (first == nullptr) first = control;
        // For the children Font, VerticalLayout, Label, the font is skipped, the layout is
        // returned and the label is never built. An element that yields no control does not end
        // the search.
        if (parent == nullptr) break;  // a window has one root
    }
    return first;
}

Control* DialogBuilder::BuildElement(const pugi::xml_node& node, CreationCallback* callback,
                                     PaintManager* manager) {
    const QString className = Text(node.name());
    Control* control = ControlRegistry::Create(className);
    // The callback is asked only after the registry has failed, so it cannot replace one of the
    // toolkit's own classes.
    if (control == nullptr && callback) control = callback->CreateControl(className);
    if (control == nullptr) return nullptr;
    if (manager) {
        control->SetManager(manager, nullptr);
        // Class defaults go on before the element's own attributes, which gives the element the
        // last word where both set the same one.
        const QString defaults = manager->GetDefaultAttributeList(className);
        if (!defaults.isEmpty()) control->ApplyAttributeList(defaults);
    }
    for (const pugi::xml_attribute& attribute : node.attributes()) {
        control->SetAttribute(Text(attribute.name()), Text(attribute.value()));
    }
    // The result is not needed here: an element stays in the tree even if none of its children
    // could be built.
    BuildChildren(node, control, callback, manager);
    return control;
}

}  // namespace ui
