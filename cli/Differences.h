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

// The values of a parameters file, refused (false, why filled) when it cannot be read or was made for
// another database or device type. Each function code once; codes the database does not know are
// reported on standard error and left out.
bool ReadFileReference(const CommissioningRun& run, std::vector<ReferenceValue>& reference, std::string& why);

// "F01.02  <name>  <drive value>  <reference value>", values in display form.
std::string DifferenceLine(const StationDatabase& database, const Difference& difference);
// {"code":..,"name":..,"register":..,"drive":{"raw":..,"display":..},"reference":{..}}
std::string DifferenceJson(const StationDatabase& database, const Difference& difference);
