/*
 * Turns the words after a commissioning command into option fields in one pass, then checks the
 * combination that command needs. An option is matched to the commands that take it before its
 * value is read, and words without a leading -- are set aside for the final check to claim as a
 * file. Fields are filled as the options are met, so after a false return the struct may be half
 * filled. The station lists of copy and report share one parser, which hands over its result only
 * when the whole text is valid.
 */
#include "cli/CommissioningOptions.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli/CliOptions.h"

namespace {
constexpr long kLowestStation = 1;
constexpr long kHighestStation = 247;

// A station already in the list is not an error: it returns true and the station keeps its first
// position, so 3,1-4 gives 3,1,2,4.
bool AddStation(long station, std::vector<int>& stations) {
    if (station < kLowestStation || station > kHighestStation) return false;
    if (std::find(stations.begin(), stations.end(), station) == stations.end()) {
        stations.push_back(static_cast<int>(station));
    }
    return true;
}
}  // namespace

bool ParseStationList(const std::string& text, std::vector<int>& stations) {
    std::vector<int> parsed;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto dash = item.find('-');
        long first = 0;
        long last = 0;
        // A range takes its own start as the lower bound of its end, so 7-9 gives 7, 8, 9 and 5-5
        // gives 5, while 9-7 is refused.
        if (dash == std::string::npos) {
            if (!ParseNumber(item, kLowestStation, kHighestStation, first)) return false;
            last = first;
        } else if (!ParseNumber(item.substr(0, dash), kLowestStation, kHighestStation, first) ||
                   !ParseNumber(item.substr(dash + 1), first, kHighestStation, last)) {
            return false;
        }
        for (long s = first; s <= last; ++s) AddStation(s, parsed);
    }
    // getline yields no empty item after a final comma, so "2,3," reads as 2 and 3 and has to be
    // refused by its last character. The emptiness tests come first because back() needs a
    // non-empty string.
    if (parsed.empty() || text.empty() || text.back() == ',') return false;
    stations = std::move(parsed);
    return true;
}

bool CommissioningOptions::Serves(const std::string& command) {
    return command == "backup" || command == "restore" || command == "diff" || command == "copy" ||
           command == "scan" || command == "report";
}

bool CommissioningOptions::Parse(const std::string& command, const std::vector<std::string>& arguments,
                                 std::string& error) {
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Takes the next word whatever it looks like, even one that begins with --, and moves i
        // onto it. arg stays bound to the option itself, so later messages still name the option.
        const auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) return error = arg + " needs a value", false;
            out = arguments[++i];
            return true;
        };
        // Tested before value() where both appear, so an option of another command is reported as
        // such even when its value is missing too.
        const auto accepts = [&](std::initializer_list<const char*> commands) {
            for (const char* c : commands) {
                if (command == c) return true;
            }
            error = command + " does not take " + arg;
            return false;
        };
        std::string v;
        long n = 0;
        if (arg == "--yes") {
            if (!accepts({"restore"})) return false;
            yes = true;
        } else if (arg == "--only-changed") {
            if (!accepts({"restore"})) return false;
            onlyChanged = true;
        } else if (arg == "--skip-missing") {
            if (!accepts({"restore", "diff"})) return false;
            skipMissing = true;
        } else if (arg == "--defaults") {
            if (!accepts({"diff"})) return false;
            againstDefaults = true;
        } else if (arg == "--partial") {
            if (!accepts({"backup"})) return false;
            partial = true;
        } else if (arg == "--type") {
            if (!accepts({"backup"}) || !value(deviceType)) return false;
        } else if (arg == "--station") {
            if (!accepts({"diff"}) || !value(v)) return false;
            if (!ParseNumber(v, kLowestStation, kHighestStation, n))
                return error = "bad --station " + v, false;
            // Stations start at 1, which leaves 0 free to mean that --station was not given.
            otherStation = static_cast<int>(n);
        } else if (arg == "--to" && command == "copy") {
            // copy's --to must be matched ahead of the --from/--to branch below, which accepts
            // scan alone and would refuse it.
            if (!value(v)) return false;
            if (!ParseStationList(v, destinations)) return error = "bad --to " + v, false;
        } else if (arg == "--codes") {
            if (!accepts({"copy"}) || !value(codes)) return false;
        } else if (arg == "--from" || arg == "--to") {
            if (!accepts({"scan"}) || !value(v)) return false;
            if (!ParseNumber(v, kLowestStation, kHighestStation, n))
                return error = "bad " + arg + " " + v, false;
            (arg == "--from" ? scanFrom : scanTo) = static_cast<int>(n);
        } else if (arg == "--register") {
            if (!accepts({"scan"}) || !value(v)) return false;
            if (!ParseNumber(v, 0, 0xFFFF, scanRegister)) return error = "bad --register " + v, false;
        } else if (arg == "--stations") {
            if (!accepts({"report"}) || !value(v)) return false;
            if (!ParseStationList(v, reportStations)) return error = "bad --stations " + v, false;
        } else if (arg == "--out") {
            if (!accepts({"report"}) || !value(reportOut)) return false;
        } else if (arg == "--language") {
            if (!accepts({"report"}) || !value(v)) return false;
            if (!ParseReportLanguage(v, reportLanguage)) return error = "bad --language " + v, false;
        } else if (arg.rfind("--", 0) == 0) {
            return error = "unknown option " + arg, false;
        } else {
            positional.push_back(arg);
        }
    }

    if (command == "backup" || command == "restore") {
        if (positional.size() != 1) return error = command + " needs one FILE.parameters", false;
        file = positional[0];
        return true;
    }
    if (command == "diff") {
        // Each source of reference values counts one and the sum must be 1: a file with --defaults
        // gives 2, no source gives 0. Two files count 0 here, so with --defaults the sum would
        // still be 1; the separate size test refuses that.
        const int references = (positional.size() == 1) + againstDefaults + (otherStation != 0);
        if (positional.size() > 1 || references != 1) {
            return error = "diff needs one of FILE.parameters, --defaults or --station N", false;
        }
        if (!positional.empty()) file = positional[0];
        return true;
    }
    if (!positional.empty()) return error = command + " takes no FILE", false;
    if (command == "report") {
        if (reportStations.empty()) return error = "report needs --stations 1,2,3", false;
        // A missing --out leaves an empty path with an empty extension, so this check refuses it
        // too.
        const std::string extension = std::filesystem::path(reportOut).extension().string();
        if (extension != ".html" && extension != ".htm" && extension != ".pdf")
            return error = "report needs --out FILE.html or FILE.pdf", false;
    }
    if (command == "copy" && destinations.empty()) return error = "copy needs --to STATIONS", false;
    if (command == "scan" && scanFrom > scanTo) return error = "scan: --from is above --to", false;
    return true;
}
