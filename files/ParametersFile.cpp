/*
 * Converts parameter sets to and from their XML text and builds them from device data. Reading
 * goes from Read to Parse, which checks the nesting, builds the document and lets Interpreter fill
 * a fresh set; writing goes from Write to Text and then to an atomic file replacement.
 * FromDeviceData and FromKnownValues build the sets to be written, the second also noting codes
 * without a known value in the missing list. That list travels as one comma-separated attribute on
 * the root, joined in Text and split again by ListOfCodes.
 */
#include "files/ParametersFile.h"

#include <algorithm>
#include <pugixml.hpp>

#include "devicedata/NumberScanner.h"
#include "devicedata/TextConversion.h"
#include "devicedata/XmlNesting.h"
#include "files/AtomicFile.h"
#include "files/XmlWriter.h"

// Returns the first match in group order, or null. The pointer leads into the set's own vectors,
// so it must not be kept once groups or codes are added or the set is replaced.
const ParameterSet::FunctionCode* ParameterSet::Find(int32_t registerAddress) const {
    for (const Group& group : groups) {
        for (const FunctionCode& code : group.functionCodes) {
            if (code.registerAddress == registerAddress) return &code;
        }
    }
    return nullptr;
}

namespace ParametersFile {
namespace {
// "F00.01,F00.02" as its codes; blanks around each and empty items are dropped.
std::vector<std::string> ListOfCodes(std::string_view text) {
    std::vector<std::string> codes;
    while (!text.empty()) {
        // Without a further comma, find gives npos, the largest size, and min turns it into the
        // length, so the rest of the text is the last item.
        const std::size_t comma = std::min(text.find(','), text.size());
        std::string_view item = text.substr(0, comma);
        // The last item has no comma to skip, and removing one more character than the view holds
        // would be undefined. Advancing before the blank test also lets the continue below make
        // progress: "F00.01, ,F00.02" gives two codes.
        text.remove_prefix(std::min(comma + 1, text.size()));
        const std::size_t first = item.find_first_not_of(" \t");
        if (first == std::string_view::npos) continue;
        item = item.substr(first, item.find_last_not_of(" \t") - first + 1);
        codes.emplace_back(item);
    }
    return codes;
}

// Fills a set from elements in the order they are visited. A FunCode joins the group acted on
// last, not one looked up through its parent, so the visiting order matters. The set is held by
// reference and must outlive the walk.
class Interpreter {
public:
    explicit Interpreter(ParameterSet& set) : set(set) {}

    void Walk(const pugi::xml_node& root) {
        ForEachElementBelow(root, [this](const pugi::xml_node& node) {
            if (node.first_attribute()) Act(node);
        });
    }

private:
    // Attributes may come in any order, and unknown elements and attributes are ignored. An absent
    // attribute leaves its field as it was.
    void Act(const pugi::xml_node& node) {
        const std::string_view name = node.name();
        if (name == "Infor") {
            for (const pugi::xml_attribute& a : node.attributes()) {
                const std::string_view attribute = a.name();
                if (attribute == "MacAddress") set.station = ParseDecimalPrefix(a.value());
                if (attribute == "DataBase") set.dataBase = a.value();
                if (attribute == "DeviceType") set.deviceType = a.value();
            }
        } else if (name == "Group") {
            ParameterSet::Group group;
            for (const pugi::xml_attribute& a : node.attributes()) {
                if (std::string_view(a.name()) == "GroupName") {
                    group.code = CopyUtf8Prefix(a.value(), ParameterGroup::kCodeBytes);
                }
            }
            set.groups.push_back(std::move(group));
            // Taken anew after each push_back, because growing the vector may move all groups and
            // leave the old pointer dangling.
            current = &set.groups.back();
        } else if (name == "FunCode") {
            // A code that comes before any group has nowhere to go and is dropped without an
            // error.
            if (current == nullptr) return;
            ParameterSet::FunctionCode code;
            for (const pugi::xml_attribute& a : node.attributes()) {
                const std::string_view attribute = a.name();
                if (attribute == "FunCodeName") code.functionCode = a.value();
                if (attribute == "value") {
                    // Both the number and the text as written in the file are kept; Text writes
                    // back the number only.
                    code.value = ParseDecimalPrefix(a.value());
                    code.valueText = a.value();
                }
                if (attribute == "registeraddr") code.registerAddress = ParseDecimalPrefix(a.value());
            }
            current->functionCodes.push_back(std::move(code));
        }
    }

    ParameterSet& set;
    ParameterSet::Group* current = nullptr;
};
}  // namespace

// Infor comes first, then each group with its codes inside it, which is the order Interpreter
// relies on to assign codes to groups. Missing codes appear only in the root's attribute, which is
// left out when there are none.
std::string Text(const ParameterSet& set) {
    XmlWriter xml;
    xml.Open("Parameters");
    if (!set.missing.empty()) {
        std::string missing;
        for (const std::string& code : set.missing) missing += (missing.empty() ? "" : ",") + code;
        xml.Attribute("Missing", missing);
    }
    xml.EndStart();
    xml.Open("Infor")
        .Attribute("MacAddress", set.station)
        .Attribute("DeviceType", set.deviceType)
        .Attribute("DataBase", set.dataBase)
        .EndEmpty()
        .Pad();
    for (const ParameterSet::Group& group : set.groups) {
        xml.Open("Group").Attribute("GroupName", group.code).Pad(2).EndStart();
        for (const ParameterSet::FunctionCode& code : group.functionCodes) {
            xml.Open("FunCode")
                .Attribute("FunCodeName", code.functionCode)
                .Pad()
                .Attribute("value", code.value)
                .Attribute("registeraddr", code.registerAddress)
                .Pad()
                .EndEmpty();
        }
        xml.Close("Group");
    }
    xml.Close("Parameters");
    return xml.Finish();
}

bool Write(const std::string& path, const ParameterSet& set, std::string* error) {
    return WriteFileAtomically(path, Text(set), error);
}

bool Parse(std::string_view text, ParameterSet& set, std::string* error) {
    // Runs on the raw text, before any document tree is built from it.
    if (XmlNestedTooDeep(text)) {
        if (error != nullptr) *error = "not a parameters file: " + XmlNestedTooDeepReason();
        return false;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        if (error != nullptr) *error = std::string("not a parameters file: ") + parsed.description();
        return false;
    }
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "Parameters") {
        if (error != nullptr) *error = "not a parameters file: the root element is not Parameters";
        return false;
    }
    // Everything is gathered in a local set and moved out at the very end, so the caller's set is
    // unchanged after any failure.
    ParameterSet read;
    // pugixml returns an empty text for an absent attribute, so a file without Missing gives an
    // empty list.
    read.missing = ListOfCodes(root.attribute("Missing").value());
    Interpreter(read).Walk(root);
    set = std::move(read);
    return true;
}

bool Read(const std::string& path, ParameterSet& set, std::string* error) {
    std::string text;
    if (!ReadSmallFile(path, kMaxFileBytes, text, error)) return false;
    return Parse(text, set, error);
}

std::string WithExtension(const std::string& path) {
    // The length is tested first because the subtraction would wrap for a shorter path and compare
    // would throw. The comparison is case-sensitive, so an extension in other letter case gets the
    // usual one added after it.
    const bool hasExtension =
        path.size() >= kExtension.size() && path.compare(path.size() - kExtension.size(), kExtension.size(),
                                                         kExtension.data(), kExtension.size()) == 0;
    return hasExtension ? path : path + std::string(kExtension);
}

ParameterSet FromDeviceData(const DeviceData& data, int32_t station, std::string deviceType,
                            std::string dataBase, const ValueOf& valueOf, const IncludeCode& include) {
    ParameterSet set;
    set.station = station;
    set.deviceType = std::move(deviceType);
    set.dataBase = std::move(dataBase);
    // A group whose codes are all refused by include is still added, with no codes. Without an
    // include filter every code is taken.
    for (const auto& group : data.groups) {
        ParameterSet::Group out;
        out.code = group->code;
        for (const ParameterRecord* record : group->parameters) {
            if (include && !include(*group, *record)) continue;
            out.functionCodes.push_back({record->functionCode, record->registerAddress, valueOf(*record)});
        }
        set.groups.push_back(std::move(out));
    }
    return set;
}

ParameterSet FromKnownValues(const DeviceData& data, int32_t station, std::string deviceType, std::string dataBase,
                             const KnownValue& known, const IncludeCode& include) {
    ParameterSet set;
    set.station = station;
    set.deviceType = std::move(deviceType);
    set.dataBase = std::move(dataBase);
    for (const auto& group : data.groups) {
        ParameterSet::Group out;
        out.code = group->code;
        for (const ParameterRecord* record : group->parameters) {
            if (include && !include(*group, *record)) continue;
            // The test asks whether there is a value, not whether it is nonzero: a known 0 is
            // stored like any other, and only an absent value makes the code missing. Codes
            // refused by include never get here and so are not reported as missing.
            if (const std::optional<int32_t> value = known(*group, *record)) {
                out.functionCodes.push_back({record->functionCode, record->registerAddress, *value});
            } else if (std::find(set.missing.begin(), set.missing.end(), record->functionCode) ==
                       set.missing.end()) {
                // A code listed in two groups is missing once.
                set.missing.push_back(record->functionCode);
            }
        }
        set.groups.push_back(std::move(out));
    }
    return set;
}

int32_t ExportValue(const ParameterRecord& record) {
    // Loaded once, so the value tested is the value returned even if another thread stores a new
    // one meanwhile. The limits themselves are accepted: with limits 0 to 500 and an initial value
    // of 50, 500 stays 500 and 501 gives 50.
    const int32_t last = record.lastValue.load();
    return last < record.minimum || last > record.maximum ? record.initialValue : last;
}
}  // namespace ParametersFile
