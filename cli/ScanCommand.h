#pragma once

#include <string>
#include <vector>

#include "layers/StationScanner.h"

// What the command-line scan says of an outcome: the lines of standard output (one per station found,
// or the JSON text), the lines of standard error (addresses two drives may answer at, addresses with no
// clean answer, and how many spoiled frames were heard), and the exit code.
struct ScanReport {
    std::vector<std::string> out;
    std::vector<std::string> errors;
    int exitCode = 0;
};

ScanReport DescribeScan(const StationScanner::Range& range, const StationScanner::Outcome& outcome, bool json);
