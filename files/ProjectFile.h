#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comm/CommunicationSettings.h"
#include "protocol/DriveCodes.h"

// One station icon as a project keeps it.
struct ProjectStation {
    enum class Kind { kInverter, kServo };
    Kind kind = Kind::kInverter;
    std::string type;
    int32_t address = 0;
    std::string image;
    std::string database;
};

// What a project records: the language, the link in use with its settings, the station icons in
// view order, the station of the parameter area and the stations of the monitor area.
struct ProjectSnapshot {
    int32_t language = 0;  // 1 English, 2 Chinese
    int32_t linkType = 1;  // 1 serial, 2 CAN, 3 USB
    CommunicationSettings settings;
    std::vector<ProjectStation> stations;
    std::optional<int32_t> parameterArea;
    std::vector<int32_t> monitorGroups;
};

namespace ProjectFile {

inline constexpr const char* kExtension = ".RZMProj";
inline constexpr int32_t kEnglish = 1;
inline constexpr int32_t kChinese = 2;

// The project text: UTF-8, CR LF after every line.
std::string Format(const ProjectSnapshot& project);
// The chosen name with ".RZMProj" appended when it does not end in it already.
std::filesystem::path WithExtension(const std::filesystem::path& chosen);
// Writes through a temporary file in the same folder; a failed save leaves the old file intact and
// error (when given) says why.
[[nodiscard]] bool Write(const std::filesystem::path& path, const ProjectSnapshot& project, std::string* error = nullptr);

// Station addresses a project may hold: 0 is the broadcast address and 248 on are reserved on the bus.
inline constexpr int32_t kFirstStationAddress = ::StationAddress::kFirst;
inline constexpr int32_t kLastStationAddress = ::StationAddress::kLast;
// The station address a MacAddress text names (StationAddress::Parse): decimal digits only, 1 to 247;
// none otherwise.
std::optional<int32_t> StationAddress(std::string_view text);

// What the root's language attribute says. A project names the language it was saved in and opens in
// either language: its device databases are named plainly and read in the running language.
enum class LanguageCheck {
    kKnownLanguage,  // "English" or "Chinese" as the first attribute
    kWarnThenLoad,   // not the first attribute, or a value that names no language: warn, then load
    kRefuse,         // missing: warn and load nothing
};

// The language of a NetBus LanType: English or Chinese whatever the running language; any other value
// only when it equals the running one.
bool AcceptsNetBusLanguage(int32_t lanType, int32_t language);

// One element of the project in document order, as the loader applies it.
struct Step {
    enum class Type { kSerial, kCan, kUsb, kNetBus, kStation, kParameterArea, kMonitorGroup };
    Type type;
    // kSerial, kCan, kUsb: the attributes the element gave, applied over the current records.
    SerialSettings serial;
    CanSettings can;
    UsbSettings usb;
    // Which of the attributes were present (the loader changes only those).
    std::vector<std::string> present;
    int32_t language = 0;  // kNetBus: its LanType
    bool languageAccepted = false;  // kNetBus: AcceptsNetBusLanguage of its LanType
    ProjectStation station;
    // kStation: the MacAddress text as written, and whether it names a station the bus can address.
    std::string addressText;
    bool addressValid = false;
    int32_t address = 0;  // kParameterArea, kMonitorGroup
};

struct Document {
    LanguageCheck languageCheck = LanguageCheck::kKnownLanguage;
    int32_t savedLanguage = 0;  // kEnglish or kChinese as LanguageType names it; 0 for anything else
    std::vector<Step> steps;
};

// Parses project text against the running language. False for text that does not parse, nests
// elements deeper than kMaxXmlNesting or whose root is not "Project"; then the document is untouched
// and error (when given) says why: for text that does not parse, the parser's description and the
// byte offset where it stopped.
[[nodiscard]] bool Parse(const std::string& text, int32_t language, Document& document,
                         std::string* error = nullptr);
// Reads the file first: false, as for Parse, when it cannot be read, is empty or exceeds 4 MiB.
[[nodiscard]] bool Read(const std::filesystem::path& path, int32_t language, Document& document,
                        std::string* error = nullptr);

}  // namespace ProjectFile
