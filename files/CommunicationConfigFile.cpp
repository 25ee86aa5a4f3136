/*
 * Carries link settings between three shapes: the records in CommunicationSettings, the form with
 * list positions and edit texts, and the XML file. Reading lays the file's attributes over a form
 * that already holds values, so whatever the file lacks stays as it was. Writing stores the form
 * in the records first and prints mostly from them, so the file gets corrected values.
 * ReadSavedDefaults runs the whole circle: records to form, file over form, form back to records.
 */
#include "files/CommunicationConfigFile.h"

#include <cctype>
#include <cstdlib>
#include <iterator>
#include <pugixml.hpp>
#include <string_view>

#include "devicedata/XmlNesting.h"
#include "files/AtomicFile.h"
#include "files/XmlWriter.h"

namespace LinkChoices {
namespace {

// The array's length is deduced from the argument, and value must have exactly the element type or
// the call does not compile.
template <typename T, std::size_t N>
int IndexOf(const T (&list)[N], T value) {
    for (std::size_t i = 0; i < N; ++i) {
        if (list[i] == value) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int BaudRateIndex(int baudRate) {
    return IndexOf(kBaudRates, baudRate);
}
int ParityIndex(char parity) {
    return IndexOf(kParities, parity);
}
int DataBitsIndex(int dataBits) {
    return IndexOf(kDataBits, dataBits);
}
int CanDeviceTypeIndex(int deviceType) {
    return IndexOf(kCanDeviceTypes, deviceType);
}
int CanBaudRateIndex(int baudRateK) {
    return IndexOf(kCanBaudRatesK, baudRateK);
}

int CanAdapterForDeviceType(int deviceType) {
    const int index = CanDeviceTypeIndex(deviceType);
    // The model number is the position plus one, so reordering kCanDeviceTypes would change the
    // adapter chosen here.
    return index < 0 ? 3 : index + 1;
}

int PortNumber(const std::string& portText) {
    // The prefix must stand at the very start: "COM3 (/dev/ttyUSB0)" gives 3, while "/dev/ttyUSB0"
    // gives 0. A negative number such as in "COM-2" comes back as -2, so callers test for above
    // zero.
    if (portText.rfind("COM", 0) != 0) return 0;
    return LeadingInt(portText.substr(3));
}

int LeadingInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    bool any = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        any = true;
        // Once value has ten digits, further ones are skipped but not added, so it stays below ten
        // billion and cannot overflow. "2147483648" is read in full and then held to 2147483647
        // below.
        if (value < 1'000'000'000LL) value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (!any) return 0;
    if (value > 2'147'483'647LL) value = 2'147'483'647LL;
    return static_cast<int>(negative ? -value : value);
}

}  // namespace LinkChoices

namespace {

using namespace LinkChoices;

template <typename T, std::size_t N>
T Pick(const T (&list)[N], int index, T fallback) {
    // The way back from IndexOf: its -1, like a position past the end, gives the fallback.
    return index >= 0 && index < static_cast<int>(N) ? list[index] : fallback;
}

// A timing value from the file as the edit box shows it: the number held to its range.
std::string Clamped(const Range& range, const std::string& value) {
    // Text without digits counts as 0 and so ends at the lowest value: for the timeout range "abc"
    // gives "50" and "99999" gives "10000".
    return std::to_string(range.Clamp(LeadingInt(value)));
}

// Handles one attribute; an unknown name is ignored. Bad values are not treated alike: an unlisted
// baud rate or data bit count selects 9600 or 8, while an unlisted parity keeps the form's
// selection.
void ApplySerialAttribute(std::string_view name, const std::string& value, LinkSettingsForm& form) {
    if (name == "BaudRate") {
        const int index = BaudRateIndex(LeadingInt(value));
        form.baudRateIndex = index < 0 ? BaudRateIndex(9600) : index;
    } else if (name == "Check") {
        const int index = value.size() == 1 ? ParityIndex(value[0]) : -1;
        if (index >= 0) form.parityIndex = index;
    } else if (name == "Databit") {
        // Only a single character is converted: "7" becomes 7 and position 1, while "12" fails the
        // length test and selects 8 data bits.
        const int index = value.size() == 1 ? DataBitsIndex(value[0] - '0') : -1;
        form.dataBitsIndex = index < 0 ? DataBitsIndex(8) : index;
    } else if (name == "Stopbit") {
        form.stopBitsIndex = value == "2" ? 1 : 0;
    } else if (name == "CommunicationTimeout") {
        form.serialTimeout = Clamped(kTimeoutRangeMs, value);
    } else if (name == "FrameTimeout") {
        form.frameTimeout = Clamped(kFrameTimeoutRangeMs, value);
    } else if (name == "ResendCount") {
        form.serialResendCount = Clamped(kResendCountRange, value);
    } else if (name == "Com") {
        form.portText = value;
    } else if (name == "OneRequestPerCode") {
        form.oneRequestPerCode = LeadingInt(value) != 0;
    }
}

// The type and the rate must match a label exactly, or the form keeps its selection: "250K"
// selects position 3, but "250" without the K changes nothing.
void ApplyCanAttribute(std::string_view name, const std::string& value, LinkSettingsForm& form) {
    if (name == "Type") {
        for (int i = 0; i < static_cast<int>(std::size(kCanAdapterLabels)); ++i) {
            if (value == kCanAdapterLabels[i]) form.canAdapterIndex = i;
        }
    } else if (name == "Baudrate") {
        for (int i = 0; i < static_cast<int>(std::size(kCanBaudRatesK)); ++i) {
            if (value == std::to_string(kCanBaudRatesK[i]) + "K") form.canBaudRateIndex = i;
        }
    } else if (name == "CommunicationTimeout") {
        form.canTimeout = Clamped(kTimeoutRangeMs, value);
    } else if (name == "ResendCount") {
        form.canResendCount = Clamped(kResendCountRange, value);
    }
}

// When several elements share one of the two names, their attributes are applied in the order
// visited, so a later valid value replaces an earlier one.
void ApplyElements(const pugi::xml_node& root, LinkSettingsForm& form) {
    ForEachElementBelow(root, [&form](const pugi::xml_node& node) {
        const std::string_view name = node.name();
        for (pugi::xml_attribute attribute : node.attributes()) {
            if (name == "SerialPort") ApplySerialAttribute(attribute.name(), attribute.value(), form);
            if (name == "CanBus") ApplyCanAttribute(attribute.name(), attribute.value(), form);
        }
    });
}

}  // namespace

LinkSettingsForm FormOfSettings(const CommunicationSettings& settings) {
    const SerialSettings& serial = settings.serial;
    const CanSettings& can = settings.can;
    LinkSettingsForm form;
    form.portText = "COM" + std::to_string(serial.port);
    form.baudRateIndex = BaudRateIndex(serial.baudRate);
    form.parityIndex = ParityIndex(serial.parity);
    form.dataBitsIndex = DataBitsIndex(serial.dataBits);
    form.stopBitsIndex = IndexOf(kStopBits, static_cast<int>(serial.stopBits));
    form.serialTimeout = std::to_string(serial.timeoutMs);
    form.frameTimeout = std::to_string(serial.frameTimeoutMs);
    form.serialResendCount = std::to_string(serial.resendCount);
    form.oneRequestPerCode = serial.oneRequestPerCode;
    form.canAdapterIndex = CanDeviceTypeIndex(can.deviceType);
    form.canBaudRateIndex = CanBaudRateIndex(can.baudRateK);
    form.canTimeout = std::to_string(can.timeoutMs);
    form.canResendCount = std::to_string(can.resendCount);
    return form;
}

void StoreFormInSettings(const LinkSettingsForm& form, CommunicationSettings& settings) {
    SerialSettings& serial = settings.serial;
    // Port text without a positive number, such as an empty selection, leaves the record's port
    // alone.
    if (const int port = PortNumber(form.portText); port > 0) serial.port = port;
    serial.baudRate = Pick(kBaudRates, form.baudRateIndex, 9600);
    if (form.parityIndex >= 0 && form.parityIndex < static_cast<int>(std::size(kParities)))
        serial.parity = kParities[form.parityIndex];
    serial.dataBits = Pick(kDataBits, form.dataBitsIndex, 8);
    serial.stopBits = Pick(kStopBits, form.stopBitsIndex, 1);
    // Held to the same ranges as values read from a file, so what is written reads back unchanged.
    serial.timeoutMs = kTimeoutRangeMs.Clamp(LeadingInt(form.serialTimeout));
    serial.frameTimeoutMs = kFrameTimeoutRangeMs.Clamp(LeadingInt(form.frameTimeout));
    serial.resendCount = kResendCountRange.Clamp(LeadingInt(form.serialResendCount));
    serial.oneRequestPerCode = form.oneRequestPerCode;

    CanSettings& can = settings.can;
    // No selection or an unknown one is the USBCAN1 adapter.
    can.deviceType = Pick(kCanDeviceTypes, form.canAdapterIndex, CanSettings::kUsbCan1);
    can.baudRateK = Pick(kCanBaudRatesK, form.canBaudRateIndex, 250);
    can.timeoutMs = kTimeoutRangeMs.Clamp(LeadingInt(form.canTimeout));
    can.resendCount = kResendCountRange.Clamp(LeadingInt(form.canResendCount));
}

// The records must be stored first, since the values printed below are taken from them. Parity is
// the exception: without a selection the record keeps its old parity and Check is left out, so
// reading the file back does not set one.
std::string FormatCommunicationConfiguration(const LinkSettingsForm& form, CommunicationSettings& settings) {
    StoreFormInSettings(form, settings);
    const SerialSettings& serial = settings.serial;
    const CanSettings& can = settings.can;
    const bool hasParity = form.parityIndex >= 0 && form.parityIndex < static_cast<int>(std::size(kParities));
    // Cannot be -1 here: StoreFormInSettings has just set deviceType from kCanDeviceTypes or to
    // kUsbCan1, which is in that list. The labels are indexed with it unchecked, so both lists
    // must keep the same order and length.
    const int adapterIndex = CanDeviceTypeIndex(can.deviceType);

    XmlWriter xml;
    xml.Open("CommunicationConfigure").EndStart();
    xml.Open("SerialPort").Attribute("Com", "COM" + std::to_string(serial.port));
    xml.Attribute("BaudRate", serial.baudRate);
    if (hasParity) xml.Attribute("Check", std::string_view(&serial.parity, 1));
    xml.Attribute("Databit", serial.dataBits)
        .Attribute("Stopbit", serial.stopBits)
        .Attribute("CommunicationTimeout", serial.timeoutMs)
        .Attribute("FrameTimeout", serial.frameTimeoutMs)
        .Attribute("ResendCount", serial.resendCount);
    if (serial.oneRequestPerCode) xml.Attribute("OneRequestPerCode", 1);
    xml.Pad().EndEmpty();
    xml.Open("CanBus")
        .Attribute("Type", kCanAdapterLabels[adapterIndex])
        .Attribute("Baudrate", std::to_string(can.baudRateK) + "K")
        .Attribute("CommunicationTimeout", can.timeoutMs)
        .Attribute("ResendCount", can.resendCount)
        .Pad()
        .EndEmpty();
    xml.Close("CommunicationConfigure");
    return xml.Finish();
}

bool WriteCommunicationConfiguration(const std::filesystem::path& path, const LinkSettingsForm& form,
                                     CommunicationSettings& settings, std::string* error) {
    // This already changes settings, so they hold the form's values even when the write then
    // fails.
    const std::string text = FormatCommunicationConfiguration(form, settings);
    std::error_code code;
    std::filesystem::path target = path;
    // The temporary file goes beside the link's target and is renamed over it, so the link survives.
    if (std::filesystem::is_symlink(path, code)) {
        target = std::filesystem::weakly_canonical(path, code);
        if (code) {
            if (error != nullptr) *error = "cannot follow " + path.string() + ": " + code.message();
            return false;
        }
    }
    // The error code is not looked at; if the folder is still missing, creating the temporary file
    // fails and reports it.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), code);
    return WriteFileAtomically(target.string(), text, error);
}

bool ParseCommunicationConfiguration(const std::string& text, LinkSettingsForm& form, std::string* error) {
    if (XmlNestedTooDeep(text)) {
        if (error != nullptr) *error = "not readable XML: " + XmlNestedTooDeepReason();
        return false;
    }
    pugi::xml_document document;
    if (const pugi::xml_parse_result parsed =
            document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
        !parsed) {
        if (error != nullptr) *error = std::string("not readable XML: ") + parsed.description();
        return false;
    }
    const pugi::xml_node root = document.document_element();
    // A document without a root element yields an empty name here and is refused by the same test.
    if (std::string_view(root.name()) != "CommunicationConfigure") {
        if (error != nullptr) *error = "its root element is not CommunicationConfigure";
        return false;
    }
    // Attributes go into a copy, and the caller's form is replaced only once all checks have
    // passed.
    LinkSettingsForm preset = form;
    ApplyElements(root, preset);
    form = preset;
    return true;
}

bool ReadCommunicationConfiguration(const std::filesystem::path& path, LinkSettingsForm& form,
                                    std::string* error) {
    std::string text;
    if (!ReadSmallFile(path.string(), kMaxFileBytes, text, error)) return false;
    if (ParseCommunicationConfiguration(text, form, error)) return true;
    // Parse errors do not name the file, so the path is put in front of them here.
    if (error != nullptr) *error = path.string() + ": " + *error;
    return false;
}

std::string UnreadableSettingsFile(const std::filesystem::path& path) {
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone counts as present
    // and is reported as unreadable, not taken for a first start.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return {};
    LinkSettingsForm form;
    std::string problem;
    return ReadCommunicationConfiguration(path, form, &problem) ? std::string() : problem;
}

CommunicationSettings ReadSavedDefaults(const std::filesystem::path& userFile,
                                        const std::filesystem::path& shippedFile) {
    CommunicationSettings defaults;
    LinkSettingsForm form = FormOfSettings(defaults);
    // The shipped file is read only when the user's file fails. As a failed read leaves the form
    // untouched, the shipped file is laid over the built-in values, never over a half-applied user
    // file.
    if (ReadCommunicationConfiguration(userFile, form) || ReadCommunicationConfiguration(shippedFile, form))
        StoreFormInSettings(form, defaults);
    return defaults;
}

std::filesystem::path UserConfigurationFile() {
    std::filesystem::path base;
    // A relative XDG_CONFIG_HOME is ignored in favour of HOME. With neither usable, the path is
    // relative to the working directory.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = std::filesystem::path(home) / ".config";
    } else {
        base = ".config";
    }
    return base / "drivedesk" / "CommunicationConfigure.xml";
}
