/*
 * Loads the drive catalogue from a file or inline XML into maker groups and splits a device's link
 * types. LoadCatalogue checks size, nesting, syntax and root in turn, then lets CatalogueWalker
 * collect groups into a local list that replaces the old one only at the end. The walker keeps no
 * state but that list, whose last group receives the next device.
 */
#include "devicedata/DeviceCatalogue.h"

#include <cstring>
#include <pugixml.hpp>

#include "devicedata/RegularFile.h"
#include "devicedata/XmlNesting.h"

namespace {

// Attributes with other names are ignored, names are matched case-sensitively, and a repeated
// attribute keeps its last value.
DeviceDescription ReadDevice(const pugi::xml_node& element) {
    DeviceDescription device;
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        std::string_view name = attribute.name();
        std::string value = attribute.value();
        if (name == "company")
            device.company = value;
        else if (name == "type")
            device.type = value;
        else if (name == "Picture")
            device.picture = value;
        else if (name == "CommType")
            device.linkType = value;
        else if (name == "Version")
            device.version = value;
        else if (name == "Database")
            device.database = value;
    }
    return device;
}

// Walks the elements depth-first in document order; elements without attributes are passed over.
class CatalogueWalker : public pugi::xml_tree_walker {
public:
    explicit CatalogueWalker(std::vector<DeviceCatalogue::MakerGroup>& groups) : groups(groups) {}

    bool for_each(pugi::xml_node& node) override {
        // Returning true continues the walk; false would end it for the whole document.
        if (node.type() != pugi::node_element || !node.first_attribute()) return true;
        std::string_view name = node.name();
        if (name == "Inventer" || name == "Servo") {
            DeviceCatalogue::MakerGroup group;
            group.kind = std::string(name);
            for (const pugi::xml_attribute& attribute : node.attributes()) {
                if (std::strcmp(attribute.name(), "company") == 0) group.company = attribute.value();
            }
            groups.push_back(std::move(group));
        } else if (name == "Device" && !groups.empty()) {
            // A device joins the latest group in document order, whether it is nested in that
            // element or follows it as a sibling.
            groups.back().devices.push_back(ReadDevice(node));
        }
        return true;
    }

private:
    std::vector<DeviceCatalogue::MakerGroup>& groups;
};

}  // namespace

bool DeviceCatalogue::LoadCatalogue(const std::string& nameOrText, std::string* error) {
    // Declared outside the branch because text may point into it until parsing is done.
    std::string fileText;
    std::string_view text(nameOrText.c_str());  // text given inline ends at its first NUL, as C text does
    if (text.empty() || text.front() != '<') {
        std::string reason;
        if (!ReadRegularFile(nameOrText, kMaxFileBytes, fileText, &reason)) {
            if (error != nullptr) *error = "Device catalogue not loaded: " + reason;
            return false;
        }
        text = fileText;
    }
    if (XmlNestedTooDeep(text)) {
        if (error != nullptr) *error = "Device catalogue not loaded: " + XmlNestedTooDeepReason();
        return false;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        if (error != nullptr) *error = "Device catalogue not loaded: " + std::string(parsed.description());
        return false;
    }
    pugi::xml_node root = document.document_element();
    // A document without any element yields a null node whose name is "", so it is refused here
    // too.
    if (std::strcmp(root.name(), "DeviceList") != 0) {
        if (error != nullptr) *error = "Device catalogue not loaded: the root element is not \"DeviceList\"";
        return false;
    }
    std::vector<MakerGroup> loaded;
    CatalogueWalker walker(loaded);
    root.traverse(walker);
    // A successful load replaces the earlier groups, it does not add to them.
    groups = std::move(loaded);
    return true;
}

// "A-B" gives "A" and "B", "A-" gives "A" and an empty part, and empty text gives one empty part.
// Parts beyond kMaxLinkTypes are dropped, not joined to the last one.
std::vector<std::string> DeviceCatalogue::SplitLinkTypes(std::string_view commType) {
    std::vector<std::string> parts;
    while (parts.size() < kMaxLinkTypes) {
        std::size_t dash = commType.find('-');
        parts.emplace_back(commType.substr(0, dash));
        if (dash == std::string_view::npos) break;
        commType.remove_prefix(dash + 1);
    }
    return parts;
}
