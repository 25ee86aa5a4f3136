#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devicedata/DeviceData.h"

// A station's parameter set as a ".parameters" file holds it: where it came from and, per parameter
// group, the function codes with their raw values.
struct ParameterSet {
    struct FunctionCode {
        std::string functionCode;  // "F01.02"
        int32_t registerAddress = 0;
        int32_t value = 0;        // raw register value
        std::string valueText{};  // the value as the file spells it, for a strict check of what it holds
    };
    struct Group {
        std::string code;  // "F01", at most ParameterGroup::kCodeBytes bytes
        std::vector<FunctionCode> functionCodes;
    };

    int32_t station = 0;     // MacAddress
    std::string deviceType;  // the device type name, e.g. "DD300 Inverter"
    std::string dataBase;    // the device database file name, e.g. "DemoInverter.db"
    std::vector<Group> groups;
    // Function codes a backup could not read and left out; empty for a complete set.
    std::vector<std::string> missing;

    // The first entry for registerAddress, walking the groups in order; null when there is none.
    const FunctionCode* Find(int32_t registerAddress) const;
};

// Reading and writing ".parameters" files: UTF-8 XML, CR LF line ends, one "Infor" element naming the
// station, device type and database, then one "Group" element per parameter group with a "FunCode"
// element per function code. A set that lacks codes names them in a "Missing" attribute of the root
// ("F00.01,F00.02"), which readers that do not know it pass over.
namespace ParametersFile {
inline constexpr std::string_view kExtension = ".parameters";
inline constexpr std::size_t kMaxFileBytes = 4194304;

// The file's complete text.
std::string Text(const ParameterSet& set);

// Writes the file through a temporary file renamed over path; false (old file untouched) on failure.
[[nodiscard]] bool Write(const std::string& path, const ParameterSet& set, std::string* error = nullptr);

// Interprets a file's text. False, leaving set untouched, when the text does not parse, nests elements
// deeper than kMaxXmlNesting or its root is not "Parameters". Elements are walked depth-first in document order; a "FunCode" before any "Group"
// has no group to join and is skipped; group codes are cut to 7 bytes without splitting a character.
[[nodiscard]] bool Parse(std::string_view text, ParameterSet& set, std::string* error = nullptr);

// Reads and interprets the file at path (non-empty, at most kMaxFileBytes).
[[nodiscard]] bool Read(const std::string& path, ParameterSet& set, std::string* error = nullptr);

// path with ".parameters" appended unless it already ends so.
std::string WithExtension(const std::string& path);

// The set of a station's device data: every parameter group in database order, and in each group the
// function codes include() accepts (all when include is empty), with the value valueOf() gives.
using ValueOf = std::function<int32_t(const ParameterRecord&)>;
using IncludeCode = std::function<bool(const ParameterGroup&, const ParameterRecord&)>;
ParameterSet FromDeviceData(const DeviceData& data, int32_t station, std::string deviceType,
                            std::string dataBase, const ValueOf& valueOf, const IncludeCode& include = {});

// The set of the function codes include() accepts, as FromDeviceData, holding only the codes known()
// gives a value for; every accepted code without one is named in missing, in database order. So a set
// made from what was read never holds a value nobody read, and says what it lacks.
using KnownValue = std::function<std::optional<int32_t>(const ParameterGroup&, const ParameterRecord&)>;
ParameterSet FromKnownValues(const DeviceData& data, int32_t station, std::string deviceType, std::string dataBase,
                             const KnownValue& known, const IncludeCode& include = {});

// The value the window exports for a function code: its last known value, or its initial value when
// the last one lies outside its minimum and maximum.
int32_t ExportValue(const ParameterRecord& record);
}  // namespace ParametersFile
