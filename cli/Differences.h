#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/Commissioning.h"

// A drive's function codes compared with reference values (a parameters file, the database's initial
// values or another station).
struct ReferenceValue {
    const ParameterRecord* record;
    uint16_t value;
};

struct Difference {
    const ParameterRecord* record;
    uint16_t drive;
    uint16_t reference;
};

struct Comparison {
    std::vector<Difference> differences;
    std::vector<const ParameterRecord*> unread;  // codes the drive did not give
    int readExit = 0;                            // exit code of the reads
};

// Reads the station's value of every reference code and lists the ones that differ.
Comparison CompareWithDrive(const CommissioningRun& run, int station,
                            const std::vector<ReferenceValue>& reference);

// The values of a parameters file, refused (false, why filled) when it cannot be read, was made for
// another database or device type, holds no code the database knows, or holds a bad value. A value is
// good when its whole text is a decimal number within the code's limits (and, for codes shown as
// digits or group.index, within them in that form) and its code has no earlier entry; every bad one is
// listed on standard error (code, text, why), so that nothing of a bad file reaches a drive. Codes the
// database does not know are reported on standard error and left out. A file a partial backup made
// (one naming missing codes) is named as such on standard error with its missing codes, and refused
// unless the command was given --skip-missing, which uses the codes it holds and says what it skips.
bool ReadFileReference(const CommissioningRun& run, std::vector<ReferenceValue>& reference, std::string& why);

// The raw register value a parameters file's value text gives record, or the reason it gives none.
struct FileValue {
    bool ok = false;
    uint16_t raw = 0;
    std::string problem;
};
FileValue CheckFileValue(const ParameterRecord& record, const std::string& text);

// "F01.02  <name>  <drive value>  <reference value>", values in display form.
std::string DifferenceLine(const StationDatabase& database, const Difference& difference);
// {"code":..,"name":..,"register":..,"drive":{"raw":..,"display":..},"reference":{..}}
std::string DifferenceJson(const StationDatabase& database, const Difference& difference);
