#pragma once

#include <string>
#include <vector>

#include "files/CommissioningReport.h"

// Arguments of the commissioning commands (backup, restore, diff, copy, scan, report), given after the command.
struct CommissioningOptions {
    std::string file;               // backup, restore, diff: the ".parameters" file
    std::string deviceType;         // backup --type: the device type written into the file
    bool partial = false;           // backup --partial: write what could be read, naming what is missing
    bool yes = false;               // restore --yes: write without asking
    bool onlyChanged = false;       // restore --only-changed
    bool skipMissing = false;       // restore, diff --skip-missing: use a partial file's codes, skip the rest
    bool againstDefaults = false;   // diff --defaults
    int otherStation = 0;           // diff --station N
    std::vector<int> destinations;  // copy --to 2,3,7-9
    std::string codes;              // copy --codes F01.00-F01.20,F02.01; empty: every function code
    int scanFrom = 1;               // scan --from
    int scanTo = 247;               // scan --to
    long scanRegister = 0;          // scan --register
    std::vector<int> reportStations;  // report --stations 1,2,3
    std::string reportOut;            // report --out FILE.html|FILE.pdf
    ReportLanguage reportLanguage = ReportLanguage::English;  // report --language en|cn

    // True for the commands this struct serves.
    static bool Serves(const std::string& command);
    // Parses the arguments of command; false with error filled for anything it does not accept.
    bool Parse(const std::string& command, const std::vector<std::string>& arguments, std::string& error);
};

// "2,3,7-9": station addresses 1 to 247 in the order given, each once; false for anything else.
bool ParseStationList(const std::string& text, std::vector<int>& stations);
