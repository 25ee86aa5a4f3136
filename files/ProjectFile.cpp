/*
 * Converts between a ProjectSnapshot and the project's XML text, and on reading turns that text
 * into an ordered list of steps for a loader to apply. Saving runs from Write through Format,
 * which emits the tags in a fixed order with XmlWriter, to the atomic file writer. Loading runs
 * from Read to Parse, which checks nesting, syntax and root name before Walk visits the elements
 * and the Read... helpers fill one Step each. No state is kept between calls: the Step and the
 * Document travel by reference. What Format writes and what Walk recognises have to be changed
 * together, element and attribute names alike.
 */
#include "files/ProjectFile.h"

#include <algorithm>
#include <initializer_list>
#include <pugixml.hpp>
#include <string_view>

#include "devicedata/XmlNesting.h"
#include "files/AtomicFile.h"
#include "files/CommunicationConfigFile.h"
#include "files/XmlWriter.h"

namespace ProjectFile {
namespace {

// Values are decimal integers as written; text without digits is 0.
int32_t Int(const pugi::xml_attribute& attribute) {
    return LinkChoices::LeadingInt(attribute.value());
}

// A timing value, held to its range.
int32_t Timeout(const pugi::xml_attribute& attribute) {
    return LinkChoices::kTimeoutRangeMs.Clamp(Int(attribute));
}
int32_t FrameTimeout(const pugi::xml_attribute& attribute) {
    return LinkChoices::kFrameTimeoutRangeMs.Clamp(Int(attribute));
}
int32_t ResendCount(const pugi::xml_attribute& attribute) {
    return LinkChoices::kResendCountRange.Clamp(Int(attribute));
}

// An attribute of a link element and how its value goes into the step.
struct LinkAttribute {
    std::string_view name;
    // A plain function pointer, so a table entry can be a lambda only if it captures nothing; the
    // step to fill therefore arrives as an argument.
    void (*read)(const pugi::xml_attribute& attribute, Step& step);
};

// Reads the attributes the table names, in document order, and records each one found as present (the
// loader changes only those); other attributes are ignored.
void ReadLinkAttributes(const pugi::xml_node& node, std::initializer_list<LinkAttribute> table, Step& step) {
    // Driven by the element's attributes, not by the table: a name missing from the element leaves
    // both its field and the present list alone. pugixml does not reject a repeated attribute, so
    // for a duplicate the last value wins and the name is listed twice.
    for (const pugi::xml_attribute attribute : node.attributes()) {
        const std::string_view name = attribute.name();
        const auto known = std::find_if(table.begin(), table.end(),
                                        [&](const LinkAttribute& entry) { return entry.name == name; });
        if (known == table.end()) continue;
        known->read(attribute, step);
        // Stores a copy as std::string. The view points into the pugixml document, which is gone
        // once Parse returns, while the step lives on.
        step.present.emplace_back(name);
    }
}

void ReadSerial(const pugi::xml_node& node, Step& step) {
    // COM, BaudRate, DataBit and StopBit are taken as written, whereas the two timeouts and the
    // resend count are clamped. Check keeps only its first character, so "Even" would give 'E';
    // pugixml returns an empty string rather than null for an empty value, so index 0 is then the
    // terminating NUL, which Format turns back into an empty attribute.
    ReadLinkAttributes(
        node,
        {
            {"COM", [](const pugi::xml_attribute& a, Step& s) { s.serial.port = Int(a); }},
            {"BaudRate", [](const pugi::xml_attribute& a, Step& s) { s.serial.baudRate = Int(a); }},
            {"Check", [](const pugi::xml_attribute& a, Step& s) { s.serial.parity = a.value()[0]; }},
            {"DataBit", [](const pugi::xml_attribute& a, Step& s) { s.serial.dataBits = Int(a); }},
            {"StopBit", [](const pugi::xml_attribute& a, Step& s) { s.serial.stopBits = Int(a); }},
            {"CommunicationTimeout",
             [](const pugi::xml_attribute& a, Step& s) { s.serial.timeoutMs = Timeout(a); }},
            {"FrameTimeout",
             [](const pugi::xml_attribute& a, Step& s) { s.serial.frameTimeoutMs = FrameTimeout(a); }},
            {"ResendCount",
             [](const pugi::xml_attribute& a, Step& s) { s.serial.resendCount = ResendCount(a); }},
            {"OneRequestPerCode",
             [](const pugi::xml_attribute& a, Step& s) { s.serial.oneRequestPerCode = Int(a) != 0; }},
        },
        step);
}

void ReadCan(const pugi::xml_node& node, Step& step) {
    // A Type replaced by the default adapter still counts as present, because the name is recorded
    // after the lambda has run, whatever value it stored.
    ReadLinkAttributes(
        node,
        {
            {"Type",
             [](const pugi::xml_attribute& a, Step& s) {
                 const int32_t type = Int(a);
                 // Only the three known adapters; anything else is the USBCAN_2E_U.
                 s.can.deviceType =
                     LinkChoices::CanDeviceTypeIndex(type) < 0 ? CanSettings::kUsbCan2EU : type;
             }},
            {"BaudRate", [](const pugi::xml_attribute& a, Step& s) { s.can.baudRateK = Int(a); }},
            {"CommunicationTimeout",
             [](const pugi::xml_attribute& a, Step& s) { s.can.timeoutMs = Timeout(a); }},
            {"ResendCount",
             [](const pugi::xml_attribute& a, Step& s) { s.can.resendCount = ResendCount(a); }},
        },
        step);
}

void ReadUsb(const pugi::xml_node& node, Step& step) {
    ReadLinkAttributes(node,
                       {
                           {"CommunicationTimeout",
                            [](const pugi::xml_attribute& a, Step& s) { s.usb.timeoutMs = Timeout(a); }},
                           {"ResendCount", [](const pugi::xml_attribute& a,
                                              Step& s) { s.usb.resendCount = ResendCount(a); }},
                       },
                       step);
}

// Attributes may come in any order, and one that is absent leaves the step's default. Without a
// MacAddress the text stays empty, the address 0 and addressValid false.
void ReadStation(const pugi::xml_node& node, ProjectStation::Kind kind, Step& step) {
    step.station.kind = kind;
    for (const pugi::xml_attribute attribute : node.attributes()) {
        const std::string_view name = attribute.name();
        if (name == "Type") {
            step.station.type = attribute.value();
        } else if (name == "MacAddress") {
            step.addressText = attribute.value();
            // An unusable address does not drop the station. "12" gives address 12 and
            // addressValid true; "248" gives address 0 and addressValid false, with "248" kept in
            // addressText. Test addressValid before using the address, since 0 here only fills the
            // gap.
            const std::optional<int32_t> address = StationAddress(step.addressText);
            step.addressValid = address.has_value();
            step.station.address = address.value_or(0);
        } else if (name == "DeviceImage") {
            step.station.image = attribute.value();
        } else if (name == "DataBase") {
            step.station.database = attribute.value();
        }
    }
}

// Goes depth-first and appends an element before descending into it, so a NetBus step precedes the
// steps of the stations inside it. Elements are recognised by name at any depth; the parent is not
// checked. The starting node itself yields no step.
void Walk(const pugi::xml_node& parent, int32_t language, Document& document) {
    for (pugi::xml_node node = parent.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        // An element without attributes makes no step, though its children are still visited. This
        // matters for the bare ParameterArea that Format writes when no station is set: it would
        // otherwise become a step for address 0.
        if (node.first_attribute()) {
            const std::string_view name = node.name();
            // A new Step for each element, so nothing carries over from the previous one. The
            // braces also give type a value, as it has no default of its own.
            Step step{};
            bool known = true;
            if (name == "SerialPort") {
                step.type = Step::Type::kSerial;
                ReadSerial(node, step);
            } else if (name == "Canbus") {
                step.type = Step::Type::kCan;
                ReadCan(node, step);
            } else if (name == "USB") {
                step.type = Step::Type::kUsb;
                ReadUsb(node, step);
            } else if (name == "NetBus") {
                step.type = Step::Type::kNetBus;
                step.language = Int(node.attribute("LanType"));
                // The step is recorded whether or not the language is accepted, and so are the
                // stations below it; acting on the flag is left to whoever applies the steps.
                step.languageAccepted = AcceptsNetBusLanguage(step.language, language);
            } else if (name == "Inverter" || name == "Servo") {
                step.type = Step::Type::kStation;
                ReadStation(node,
                            name == "Servo" ? ProjectStation::Kind::kServo : ProjectStation::Kind::kInverter,
                            step);
            } else if (name == "ParameterArea") {
                step.type = Step::Type::kParameterArea;
                step.address = Int(node.attribute("MacAddress"));
            } else if (name == "InventerMonitorGroup") {
                step.type = Step::Type::kMonitorGroup;
                step.address = Int(node.attribute("Address"));
            } else {
                known = false;
            }
            if (known) document.steps.push_back(std::move(step));
        }
        // Runs for unknown elements too, so a known element inside an unfamiliar wrapper is still
        // found.
        Walk(node, language, document);
    }
}

// The language LanguageType names: kEnglish, kChinese, or 0 for any other text.
int32_t NamedLanguage(std::string_view value) {
    // The comparison is exact, including case: "english" names no language and gives 0.
    if (value == "English") return kEnglish;
    if (value == "Chinese") return kChinese;
    return 0;
}

// Absence has to be tested first, because the test on the first attribute would otherwise report a
// missing LanguageType as kWarnThenLoad. With LanguageType="German", or with another attribute
// placed ahead of LanguageType="English", the result is kWarnThenLoad.
LanguageCheck CheckLanguage(const pugi::xml_node& root) {
    const pugi::xml_attribute declared = root.attribute("LanguageType");
    if (!declared) return LanguageCheck::kRefuse;
    if (std::string_view(root.first_attribute().name()) != "LanguageType")
        return LanguageCheck::kWarnThenLoad;
    return NamedLanguage(declared.value()) != 0 ? LanguageCheck::kKnownLanguage : LanguageCheck::kWarnThenLoad;
}

}  // namespace

std::string Format(const ProjectSnapshot& project) {
    // Without a selected language the program runs in English, and a project must name its language
    // to open again: it is saved as English.
    const int32_t language = project.language == kChinese ? kChinese : kEnglish;
    XmlWriter xml;
    xml.Open("Project");
    // Has to stay the root's first attribute: CheckLanguage answers kWarnThenLoad when anything
    // stands before it.
    xml.Attribute("LanguageType", language == kChinese ? "Chinese" : "English");
    xml.Pad(2).EndStart();
    xml.Open("CommunicationConfigure").EndStart();
    const SerialSettings& serial = project.settings.serial;
    const CanSettings& can = project.settings.can;
    const UsbSettings& usb = project.settings.usb;
    // Only the link in use is written. A linkType other than 1, 2 or 3 leaves
    // CommunicationConfigure empty, so reading the text back yields no link step.
    if (project.linkType == 1) {
        // A parity read from an empty attribute is the NUL character; it is written back as empty.
        const std::string_view parity(&serial.parity, serial.parity == '\0' ? 0 : 1);
        // Check is passed as a view of at most one character because XmlWriter deletes its char
        // overload. The Pad calls reproduce the blanks of the file layout and carry no data.
        xml.Open("SerialPort")
            .Pad()
            .Attribute("COM", serial.port)
            .Attribute("BaudRate", serial.baudRate)
            .Attribute("Check", parity)
            .Attribute("DataBit", serial.dataBits)
            .Attribute("StopBit", serial.stopBits)
            .Attribute("CommunicationTimeout", serial.timeoutMs)
            .Attribute("FrameTimeout", serial.frameTimeoutMs)
            .Attribute("ResendCount", serial.resendCount);
        // Named only when on, so projects of the usual block reads keep their text.
        if (serial.oneRequestPerCode) xml.Attribute("OneRequestPerCode", 1);
        xml.Pad().EndEmpty();
    } else if (project.linkType == 2) {
        xml.Open("Canbus")
            .Pad()
            .Attribute("Type", can.deviceType)
            .Attribute("BaudRate", can.baudRateK)
            .Attribute("CommunicationTimeout", can.timeoutMs)
            .Attribute("ResendCount", can.resendCount)
            .Pad()
            .EndEmpty();
    } else if (project.linkType == 3) {
        // Without it a USB project would open again with whatever link was in use.
        xml.Open("USB")
            .Pad()
            .Attribute("CommunicationTimeout", usb.timeoutMs)
            .Attribute("ResendCount", usb.resendCount)
            .Pad()
            .EndEmpty();
    }
    xml.Close("CommunicationConfigure");
    xml.Open("NetBus");
    // Uses the language settled above, so LanType is 1 or 2 and AcceptsNetBusLanguage accepts it
    // under either running language.
    xml.Attribute("LanType", language).Pad();
    xml.Pad(2).EndStart();
    for (const ProjectStation& station : project.stations) {
        xml.Open(station.kind == ProjectStation::Kind::kServo ? "Servo" : "Inverter")
            .Attribute("Type", station.type)
            .Pad()
            .Attribute("MacAddress", station.address)
            .Pad()
            .Attribute("DeviceImage", station.image)
            .Pad()
            .Attribute("DataBase", station.database)
            .Pad(2)
            .EndEmpty();
    }
    xml.Close("NetBus");
    xml.Open("ParameterArea");
    // Tests whether a station is set, not its value, so an address of 0 would still be written.
    if (project.parameterArea) xml.Attribute("MacAddress", *project.parameterArea).Pad();
    xml.Pad().EndEmpty();
    xml.Open("MonitorArea").EndStart();
    for (const int32_t address : project.monitorGroups) {
        xml.Open("InventerMonitorGroup").Attribute("Address", address).Pad().EndEmpty();
    }
    xml.Close("MonitorArea");
    xml.BlankLine();
    xml.Close("Project");
    return xml.Finish();
}

std::filesystem::path WithExtension(const std::filesystem::path& chosen) {
    const std::string name = chosen.string();
    const std::string_view extension = kExtension;
    // The length test must come first: for "line1", 5 - 8 would wrap around and compare would
    // throw std::out_of_range. The match is case-sensitive, so "a.rzmproj" becomes
    // "a.rzmproj.RZMProj" while "a.RZMProj" is returned as it is.
    if (name.size() >= extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
        return chosen;
    }
    return std::filesystem::path(name + kExtension);
}

bool Write(const std::filesystem::path& path, const ProjectSnapshot& project, std::string* error) {
    // The whole text is built in memory before the file writer is called.
    return WriteFileAtomically(path.string(), Format(project), error);
}

bool AcceptsNetBusLanguage(int32_t lanType, int32_t language) {
    // With running language 2, LanType 1 is accepted and 3 is not. A missing LanType reads as 0
    // and passes only when the running language is 0 as well.
    return lanType == kEnglish || lanType == kChinese || lanType == language;
}

std::optional<int32_t> StationAddress(std::string_view text) {
    return ::StationAddress::Parse(text);
}

// True means only that the text was read. A document marked kRefuse still comes back with its
// steps, so the caller has to look at languageCheck before applying them.
bool Parse(const std::string& text, int32_t language, Document& document, std::string* error) {
    // Comes before the tree is built and walked because Walk calls itself once per level; the
    // limit keeps a deeply nested text from exhausting the stack.
    if (XmlNestedTooDeep(text)) {
        if (error != nullptr) *error = XmlNestedTooDeepReason();
        return false;
    }
    pugi::xml_document xml;
    const pugi::xml_parse_result parsed =
        xml.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        if (error != nullptr)
            *error = std::string(parsed.description()) + " (byte " + std::to_string(parsed.offset) + ")";
        return false;
    }
    const pugi::xml_node root = xml.document_element();
    if (std::string_view(root.name()) != "Project") {
        if (error != nullptr) *error = "the root element is \"" + std::string(root.name()) + "\", not \"Project\"";
        return false;
    }
    // Filled separately and moved out at the end. Walk only appends, so starting from an empty
    // document keeps the steps of an earlier load in the caller's object from mixing with the new
    // ones.
    Document read;
    read.languageCheck = CheckLanguage(root);
    read.savedLanguage = NamedLanguage(root.attribute("LanguageType").value());
    Walk(root, language, read);
    document = std::move(read);
    return true;
}

bool Read(const std::filesystem::path& path, int32_t language, Document& document, std::string* error) {
    std::string text;
    // On failure the error text comes from ReadSmallFile and the document has not been touched
    // yet.
    if (!ReadSmallFile(path.string(), kMaxFileBytes, text, error)) return false;
    return Parse(text, language, document, error);
}

}  // namespace ProjectFile
