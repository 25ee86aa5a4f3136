/*
 * Turns the command line into SimOptions fields, reading left to right and stopping at the first
 * argument it cannot take. Values are stored as they are met, so a failed parse leaves the earlier
 * ones in place, and options that are absent keep the header's defaults. Numbers pass through
 * range-checked helpers, and lists are split at commas. Order matters after --fault-station, which
 * redirects two later options to one station.
 */
#include "sim/SimOptions.h"

#include <cstdlib>
#include <sstream>

namespace {
// Takes the whole text or nothing: "12x" fails because strtol stops at the x. Empty text needs its
// own test, since there too the end pointer stands on the terminator. On failure out is left
// untouched, so a default survives.
bool ParseInt(const std::string& text, int low, int high, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

// Clears first, so the option replaces the default station 1 instead of adding to it. Duplicates
// collapse in the set, and "1,,2" fails on its empty item.
bool ParseStations(const std::string& text, std::set<int>& stations) {
    stations.clear();
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        int station = 0;
        if (!ParseInt(item, 1, 247, station)) return false;
        stations.insert(station);
    }
    // Empty text yields no items at all, so the loop alone would let it pass.
    return !stations.empty();
}
// "ADDR=VALUE[,ADDR=VALUE]", each number decimal or 0x hexadecimal, 0 to 0xFFFF.
bool ParsePresets(const std::string& text, std::vector<std::pair<uint16_t, uint16_t>>& presets) {
    auto number = [](const std::string& item, uint16_t& out) {
        char* end = nullptr;
        // Base 0 lets strtol choose the base from the prefix, so 0x0184 and 388 name the same
        // register.
        const long value = std::strtol(item.c_str(), &end, 0);
        if (item.empty() || *end != '\0' || value < 0 || value > 0xFFFF) return false;
        out = static_cast<uint16_t>(value);
        return true;
    };
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto equals = item.find('=');
        uint16_t address = 0;
        uint16_t value = 0;
        // The test for a missing '=' must come first: npos + 1 wraps to 0, and the whole item
        // would be parsed as the value.
        if (equals == std::string::npos || !number(item.substr(0, equals), address) ||
            !number(item.substr(equals + 1), value)) {
            return false;
        }
        // Pairs are appended in order, so a repeated --preset adds to the earlier ones, unlike the
        // station lists, where the last option wins.
        presets.emplace_back(address, value);
    }
    return !presets.empty();
}
}  // namespace

const char* SimOptions::Usage() {
    return "usage: drivedesk-sim --serial|--slcan [--baud B] [--parity N|E|O] [--stations 1,2,3] "
           "[--turnaround MS]\n"
           "                     [--silent] [--bad-crc-every N [--bad-crc-station N]] [--delay MS]\n"
           "                     [--fault-station N [--bad-crc-every N] [--delay MS]]...\n"
           "                     [--late-answer N=MS] [--station248] [--db FILE]\n"
           "                     [--limits LOW,HIGH] [--fault CODE] [--refuse-writes 1,2]\n"
           "                     [--unconfirmed-writes 1,2]\n"
           "                     [--preset ADDR=VALUE[,ADDR=VALUE]]\n"
           "                     [--verbose] [--stats-every SECONDS]";
}

bool SimOptions::Parse(int argc, char** argv, std::string& error) {
    // After --fault-station N, --bad-crc-every and --delay apply to station N alone.
    StationFaults* faultStation = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i past the value it hands out, so the loop does not read that value as an option.
        // The next argument is taken whatever it looks like: "--db --verbose" names a file called
        // --verbose.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--serial") {
            serial = true;
        } else if (arg == "--slcan") {
            slcan = true;
        } else if (arg == "--silent") {
            faults.silent = true;
        } else if (arg == "--station248") {
            faults.answerFromStation248 = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--baud") {
            // The comma operator sets the message and returns false in one statement. It also
            // replaces the "needs a value" text from the lambda.
            if (!value(v) || !ParseInt(v, 1200, 921600, line.baudRate)) return error = "bad --baud", false;
        } else if (arg == "--parity") {
            if (!value(v) || (v != "N" && v != "E" && v != "O")) return error = "bad --parity", false;
            line.parity = v[0];
        } else if (arg == "--stations") {
            if (!value(v) || !ParseStations(v, stations)) return error = "bad --stations", false;
        } else if (arg == "--turnaround") {
            if (!value(v) || !ParseInt(v, 0, 10000, turnaroundMs)) return error = "bad --turnaround", false;
        } else if (arg == "--fault-station") {
            int station = 0;
            if (!value(v) || !ParseInt(v, 1, 247, station)) return error = "bad --fault-station", false;
            // The lookup creates the entry with both settings unset, so naming a station changes
            // nothing by itself. Map entries do not move when others are added, so the pointer
            // stays good.
            faultStation = &faults.stationFaults[station];
        } else if (arg == "--bad-crc-every") {
            // Zero differs from leaving the option out: "--bad-crc-every 5 --fault-station 2
            // --bad-crc-every 0" spoils every fifth answer counted over the other stations and
            // none of station 2.
            int every = 0;
            if (!value(v) || !ParseInt(v, 0, 1000000, every)) return error = "bad --bad-crc-every", false;
            (faultStation != nullptr ? faultStation->badCrcEvery.emplace() : faults.badCrcEvery) = every;
        } else if (arg == "--bad-crc-station") {
            // Sets the bus-wide field even after --fault-station.
            if (!value(v) || !ParseInt(v, 1, 247, faults.badCrcStation))
                return error = "bad --bad-crc-station", false;
        } else if (arg == "--stats-every") {
            if (!value(v) || !ParseInt(v, 1, 86400, statsEverySeconds))
                return error = "bad --stats-every", false;
        } else if (arg == "--delay") {
            int delayMs = 0;
            if (!value(v) || !ParseInt(v, 0, 60000, delayMs)) return error = "bad --delay", false;
            (faultStation != nullptr ? faultStation->delayMs.emplace() : faults.extraDelayMs) = delayMs;
        } else if (arg == "--late-answer") {
            // A missing value is turned into npos, so it shares the check for a missing '='.
            // "3=500" holds the third serial answer back by 500 ms.
            const auto equals = value(v) ? v.find('=') : std::string::npos;
            if (equals == std::string::npos ||
                !ParseInt(v.substr(0, equals), 1, 1000000, faults.lateAnswerNumber) ||
                !ParseInt(v.substr(equals + 1), 0, 60000, faults.lateAnswerDelayMs)) {
                return error = "bad --late-answer", false;
            }
        } else if (arg == "--limits") {
            const auto comma = value(v) ? v.find(',') : std::string::npos;
            // The low limit is parsed first because it is the lower bound of the second: "100,100"
            // passes and "100,50" fails.
            if (comma == std::string::npos || !ParseInt(v.substr(0, comma), 0, 0xFFFF, lowestValue) ||
                !ParseInt(v.substr(comma + 1), lowestValue, 0xFFFF, highestValue)) {
                return error = "bad --limits", false;
            }
        } else if (arg == "--refuse-writes") {
            if (!value(v) || !ParseStations(v, faults.refusingStations))
                return error = "bad --refuse-writes", false;
        } else if (arg == "--unconfirmed-writes") {
            if (!value(v) || !ParseStations(v, faults.unconfirmingStations))
                return error = "bad --unconfirmed-writes", false;
        } else if (arg == "--preset") {
            if (!value(v) || !ParsePresets(v, presets)) return error = "bad --preset", false;
        } else if (arg == "--fault") {
            if (!value(v) || !ParseInt(v, 1, 0xFFFF, faultCode)) return error = "bad --fault", false;
        } else if (arg == "--db") {
            // Any text is taken as a file name here, so the only failure is a missing value, and
            // the lambda's message stands.
            if (!value(database)) return false;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}
