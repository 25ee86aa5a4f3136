/*
 * Turns the command line of the simulator into a filled SimOptions, one argument at a time from
 * left to right. Small text parsers in the unnamed namespace check a single number or a
 * comma-separated list against a range and report success as a bool; Parse picks one by option
 * name, stores the result and stops at the first argument that fails. What was stored before a
 * failure stays, so the object is meant for use only after true. Order matters for the fault
 * options, which go to the line or to the station named last by --fault-station.
 */
#include "sim/SimOptions.h"

#include <cstdlib>
#include <map>
#include <sstream>

namespace {
bool ParseInt(const std::string& text, int low, int high, int& out) {
    // strtol leaves end at the first character it could not use, so anything but the terminator
    // there means trailing text: "12ms" fails. A number too large for long comes back as LONG_MAX
    // or LONG_MIN, which the range check turns away. On failure out keeps its old value, so
    // callers can pass an option's own field with its default in it.
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

bool ParseStations(const std::string& text, std::set<int>& stations) {
    // A list replaces what was there, the default station included: "--stations 2,3" leaves 2 and
    // 3, not 1. Naming a station twice has no further effect, as the target is a set.
    stations.clear();
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        int station = 0;
        // An empty item, as in "1,,2", is refused here because ParseInt takes no empty text. The
        // set may then hold the stations read before it.
        if (!ParseInt(item, 1, 247, station)) return false;
        stations.insert(station);
    }
    // Empty text gives the loop no item at all, and is refused here.
    return !stations.empty();
}
// "ADDR=VALUE[,ADDR=VALUE]", each number decimal or 0x hexadecimal, 0 to 0xFFFF.
bool ParsePresets(const std::string& text, std::vector<std::pair<uint16_t, uint16_t>>& presets) {
    auto number = [](const std::string& item, uint16_t& out) {
        char* end = nullptr;
        // Base 0 lets strtol see the 0x prefix, so "0x10=5" gives the pair (16, 5). The range
        // check before the cast keeps the value from being cut to 16 bits unnoticed.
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
        // The test for npos must come first: the two calls after it cut the item at equals.
        if (equals == std::string::npos || !number(item.substr(0, equals), address) ||
            !number(item.substr(equals + 1), value)) {
            return false;
        }
        // Pairs are appended in the order given, over several --preset options too, and an address
        // named twice stays in the list twice.
        presets.emplace_back(address, value);
    }
    return !presets.empty();
}

// "KEY=VALUE[,KEY=VALUE]": keys decimal or 0x hexadecimal from keyLow to keyHigh, values decimal from
// valueLow to valueHigh.
bool ParsePairs(const std::string& text, int keyLow, int keyHigh, int valueLow, int valueHigh,
                std::map<int, int>& pairs) {
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto equals = item.find('=');
        if (equals == std::string::npos) return false;
        const std::string key = item.substr(0, equals);
        char* end = nullptr;
        const long number = std::strtol(key.c_str(), &end, 0);
        int value = 0;
        if (key.empty() || *end != '\0' || number < keyLow || number > keyHigh ||
            !ParseInt(item.substr(equals + 1), valueLow, valueHigh, value)) {
            return false;
        }
        // Pairs are added to what the map already holds, and the last value for a key wins:
        // "3=10,3=20" leaves 3 -> 20.
        pairs[static_cast<int>(number)] = value;
    }
    return !pairs.empty();
}

// "N=MS:LEN[,N=MS:LEN]": LEN bytes of noise MS after the Nth request.
bool ParseNoiseAt(const std::string& text, std::map<int, std::vector<std::pair<int, int>>>& noise) {
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto equals = item.find('=');
        // The colon is looked for only from the equals sign on, so it lies after it and the length
        // colon - equals - 1 below cannot wrap round. For "5=20:8" equals is 1 and colon is 4,
        // which cuts out "5", "20" and "8".
        const auto colon = item.find(':', equals == std::string::npos ? 0 : equals);
        int number = 0;
        int ms = 0;
        int length = 0;
        if (equals == std::string::npos || colon == std::string::npos ||
            !ParseInt(item.substr(0, equals), 1, 1000000, number) ||
            !ParseInt(item.substr(equals + 1, colon - equals - 1), 0, 60000, ms) ||
            !ParseInt(item.substr(colon + 1), 1, 64, length)) {
            return false;
        }
        // Several bursts may follow the same request: "5=20:8,5=50:4" stores (20, 8) and (50, 4)
        // under 5.
        noise[number].emplace_back(ms, length);
    }
    return !noise.empty();
}

// "N[=MS][,N[=MS]]": twin drives at these addresses, answering MS (default 3) after the first.
bool ParseTwins(const std::string& text, std::map<int, int>& twins) {
    constexpr int kDefaultTwinMs = 3;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto equals = item.find('=');
        int station = 0;
        int ms = kDefaultTwinMs;
        // Without an equals sign substr(0, npos) is the whole item, so "7" is station 7 with the
        // default delay, while "7=10" sets 10 ms.
        if (!ParseInt(item.substr(0, equals), 1, 247, station) ||
            (equals != std::string::npos && !ParseInt(item.substr(equals + 1), 0, 60000, ms))) {
            return false;
        }
        twins[station] = ms;
    }
    return !twins.empty();
}
}  // namespace

// The text is kept by hand apart from the chain of option names in Parse, so a new option has to
// be added in both places.
const char* SimOptions::Usage() {
    return "usage: drivedesk-sim --serial|--slcan [--baud B] [--parity N|E|O] [--stations 1,2,3] "
           "[--turnaround MS]\n"
           "                     [--silent] [--bad-crc-every N [--bad-crc-station N]] [--delay MS]\n"
           "                     [--fault-station N [--bad-crc-every N] [--delay MS]]...\n"
           "                     [--late-answer N=MS] [--station248] [--db FILE]\n"
           "                     [--limits LOW,HIGH] [--fault CODE] [--refuse-writes 1,2]\n"
           "                     [--unconfirmed-writes 1,2]\n"
           "                     [--preset ADDR=VALUE[,ADDR=VALUE]]\n"
           "                     [--answer-twice MS] [--answer-twice-at N=MS[,N=MS]]\n"
           "                     [--answer-twice-register ADDR=MS] [--noise-at N=MS:LEN[,N=MS:LEN]]\n"
           "                     [--noise-bursts MEAN_MS [--seed S]]\n"
           "                     [--other-master MS [--other-master-station N]] [--twin-station N[=MS]]\n"
           "                     [--no-block-reads 1,2] [--short-block-answers 1,2] [--answer-as N=M]\n"
           "                     (after --fault-station N, --answer-twice, --answer-twice-at,\n"
           "                      --answer-twice-register and --noise-at count and hit station N alone)\n"
           "                     [--verbose] [--stats-every SECONDS]";
}

// Given twice, a plain number or a station list takes the last value, while pairs, presets, noise
// and twins add up. A true result says that each argument was understood, not that --serial or
// --slcan was among them.
bool SimOptions::Parse(int argc, char** argv, std::string& error) {
    // After --fault-station N, --bad-crc-every, --delay, --answer-twice, --answer-twice-at,
    // --answer-twice-register and --noise-at apply to station N alone. The other line faults name their
    // stations themselves or belong to the whole line, wherever they stand.
    StationFaults* faultStation = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the value and moves i past it, so the loop does not read it
        // as an option. Whatever stands there is taken, even text that starts with "--"; the
        // option's own parser then judges it.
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
            // The comma operator sets error and then yields false, which makes the failure a
            // single return statement. The same form is used throughout the chain.
            if (!value(v) || !ParseInt(v, 1200, 921600, line.baudRate)) return error = "bad --baud", false;
        } else if (arg == "--parity") {
            if (!value(v) || (v != "N" && v != "E" && v != "O")) return error = "bad --parity", false;
            // The check above leaves exactly one letter in v, so v[0] is the whole value.
            line.parity = v[0];
        } else if (arg == "--stations") {
            if (!value(v) || !ParseStations(v, stations)) return error = "bad --stations", false;
        } else if (arg == "--turnaround") {
            if (!value(v) || !ParseInt(v, 0, 10000, turnaroundMs)) return error = "bad --turnaround", false;
        } else if (arg == "--fault-station") {
            int station = 0;
            if (!value(v) || !ParseInt(v, 1, 247, station)) return error = "bad --fault-station", false;
            // operator[] makes the station's entry or finds the one from an earlier
            // --fault-station, so its settings can be given in several places. A std::map never
            // moves its elements, so the pointer stays good when further stations are added.
            faultStation = &faults.stationFaults[station];
        } else if (arg == "--bad-crc-every") {
            // emplace() returns a reference to the new int inside the optional, so both branches
            // below are places to store into. A station's 0 is thus a set value and differs from
            // an unset one: "--bad-crc-every 5 --fault-station 2 --bad-crc-every 0" corrupts every
            // 5th answer of the others and none of station 2.
            int every = 0;
            if (!value(v) || !ParseInt(v, 0, 1000000, every)) return error = "bad --bad-crc-every", false;
            (faultStation != nullptr ? faultStation->badCrcEvery.emplace() : faults.badCrcEvery) = every;
        } else if (arg == "--bad-crc-station") {
            if (!value(v) || !ParseInt(v, 1, 247, faults.badCrcStation))
                return error = "bad --bad-crc-station", false;
        } else if (arg == "--stats-every") {
            if (!value(v) || !ParseInt(v, 1, 86400, statsEverySeconds))
                return error = "bad --stats-every", false;
        } else if (arg == "--delay") {
            // Parsed into a local first, so that a bad value does not leave the station with a
            // delay set.
            int delayMs = 0;
            if (!value(v) || !ParseInt(v, 0, 60000, delayMs)) return error = "bad --delay", false;
            (faultStation != nullptr ? faultStation->delayMs.emplace() : faults.extraDelayMs) = delayMs;
        } else if (arg == "--late-answer") {
            // A missing value and a value without an equals sign both end as npos and share one
            // error.
            const auto equals = value(v) ? v.find('=') : std::string::npos;
            if (equals == std::string::npos ||
                !ParseInt(v.substr(0, equals), 1, 1000000, faults.lateAnswerNumber) ||
                !ParseInt(v.substr(equals + 1), 0, 60000, faults.lateAnswerDelayMs)) {
                return error = "bad --late-answer", false;
            }
        } else if (arg == "--limits") {
            const auto comma = value(v) ? v.find(',') : std::string::npos;
            // The lower limit is parsed first and then serves as the smallest upper limit allowed:
            // "100,100" passes, "100,50" fails.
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
        } else if (arg == "--answer-twice") {
            int ms = 0;
            if (!value(v) || !ParseInt(v, 0, 60000, ms)) return error = "bad --answer-twice", false;
            (faultStation != nullptr ? faultStation->answerTwiceMs.emplace() : faults.answerTwiceMs) = ms;
        } else if (arg == "--answer-twice-at") {
            std::map<int, int>& at = faultStation != nullptr ? faultStation->answerTwiceAt : faults.answerTwiceAt;
            if (!value(v) || !ParsePairs(v, 1, 1000000, 0, 60000, at)) return error = "bad --answer-twice-at", false;
        } else if (arg == "--answer-twice-register") {
            // ParsePairs fills a map with int keys while the target has uint16_t keys, hence the
            // detour. The key range 0 to 0xFFFF makes the cast below lossless, and a bad list
            // leaves the target untouched.
            std::map<int, int> pairs;
            if (!value(v) || !ParsePairs(v, 0, 0xFFFF, 0, 60000, pairs))
                return error = "bad --answer-twice-register", false;
            auto& at = faultStation != nullptr ? faultStation->answerTwiceRegister : faults.answerTwiceRegister;
            for (const auto& [address, ms] : pairs) at[static_cast<uint16_t>(address)] = ms;
        } else if (arg == "--noise-at") {
            auto& at = faultStation != nullptr ? faultStation->noiseAt : faults.noiseAt;
            if (!value(v) || !ParseNoiseAt(v, at)) return error = "bad --noise-at", false;
        } else if (arg == "--noise-bursts") {
            if (!value(v) || !ParseInt(v, 1, 600000, faults.noiseBurstMeanMs))
                return error = "bad --noise-bursts", false;
        } else if (arg == "--seed") {
            char* end = nullptr;
            // Base 0 takes 0x numbers as well. A minus sign wraps to a huge unsigned value: "-1"
            // becomes the largest one and fails the 32-bit check. Seed 0 is a seed like the
            // others, since noiseSeed is an optional and only its unset state means no seed.
            const unsigned long long seed = value(v) ? std::strtoull(v.c_str(), &end, 0) : 0;
            if (v.empty() || end == nullptr || *end != '\0' || seed > 0xFFFFFFFFull)
                return error = "bad --seed", false;
            faults.noiseSeed = static_cast<uint32_t>(seed);
        } else if (arg == "--other-master") {
            if (!value(v) || !ParseInt(v, 1, 600000, faults.otherMasterMs))
                return error = "bad --other-master", false;
        } else if (arg == "--other-master-station") {
            if (!value(v) || !ParseInt(v, 1, 247, faults.otherMasterStation))
                return error = "bad --other-master-station", false;
        } else if (arg == "--twin-station") {
            if (!value(v) || !ParseTwins(v, faults.twinStations)) return error = "bad --twin-station", false;
        } else if (arg == "--no-block-reads") {
            if (!value(v) || !ParseStations(v, faults.noBlockReadStations))
                return error = "bad --no-block-reads", false;
        } else if (arg == "--short-block-answers") {
            if (!value(v) || !ParseStations(v, faults.shortBlockAnswerStations))
                return error = "bad --short-block-answers", false;
        } else if (arg == "--answer-as") {
            // The key is a station address, but the value may be any byte from 0 to 255, so an
            // answer can also name an address outside 1 to 247.
            if (!value(v) || !ParsePairs(v, 1, 247, 0, 255, faults.answerAs)) return error = "bad --answer-as", false;
        } else if (arg == "--db") {
            // Goes straight into the field and keeps the error text from value; the file name is
            // not checked here.
            if (!value(database)) return false;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}
