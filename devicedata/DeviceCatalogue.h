#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "devicedata/DeviceDescription.h"

// The drive models a new project can contain, read from "DeviceList.xml": maker groups ("Inventer"
// or "Servo" elements) each followed by their "Device" elements, in document order.
class DeviceCatalogue {
public:
    struct MakerGroup {
        std::string kind;  // "Inventer" or "Servo"
        std::string company;
        std::vector<DeviceDescription> devices;
    };

    static constexpr std::size_t kMaxLinkTypes = 10;
    static constexpr std::size_t kMaxFileBytes = 16u * 1024u * 1024u;

    // Loads the file at nameOrText, or nameOrText itself when it starts with "<" (UTF-8 text). A file
    // that is not a regular file of at most kMaxFileBytes, text that does not parse, nests elements
    // deeper than kMaxXmlNesting or whose root is not "DeviceList" leaves the catalogue as it was and
    // gives false with a message. A "Device" before any maker group is dropped.
    bool LoadCatalogue(const std::string& nameOrText, std::string* error = nullptr);

    const std::vector<MakerGroup>& Groups() const { return groups; }

    // The link types a device offers: its CommType split at every "-" (at most kMaxLinkTypes parts).
    static std::vector<std::string> SplitLinkTypes(std::string_view commType);

private:
    std::vector<MakerGroup> groups;
};
