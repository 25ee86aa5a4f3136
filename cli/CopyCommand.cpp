// copy --to STATIONS [--codes CODES]: the source station's values to each destination, every written
// value read back, and a report per destination.
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "cli/Commissioning.h"
#include "cli/ExitCodes.h"
#include "cli/JsonText.h"
#include "cli/StationTransfer.h"

namespace {
using WriteReport = StationTransfer::WriteReport;

// "F01.00-F01.20,F02.05": the codes in group order from the first to the last of each range.
bool SelectCodes(const StationDatabase& database, const std::string& text,
                 std::vector<const ParameterRecord*>& selected, std::string& error) {
    const auto all = database.FunctionCodesInGroupOrder();
    if (text.empty()) {
        selected = all;
        return true;
    }
    const auto position = [&](const std::string& code, size_t& index) {
        const ParameterRecord* record = database.Find(code);
        const auto found = std::find(all.begin(), all.end(), record);
        if (record == nullptr || found == all.end())
            return error = "no function code " + code + " in the database", false;
        index = static_cast<size_t>(found - all.begin());
        return true;
    };
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto dash = item.find('-');
        size_t first = 0;
        size_t last = 0;
        if (!position(item.substr(0, dash), first)) return false;
        if (dash == std::string::npos) {
            last = first;
        } else if (!position(item.substr(dash + 1), last)) {
            return false;
        }
        if (last < first) return error = "bad --codes range " + item, false;
        for (size_t i = first; i <= last; ++i) {
            if (std::find(selected.begin(), selected.end(), all[i]) == selected.end())
                selected.push_back(all[i]);
        }
    }
    return true;
}

std::string OutcomeJson(const WriteReport& report) {
    switch (report.outcome) {
        case WriteReport::Outcome::Refused:
            return "\"refused\",\"exception\":" + std::to_string(report.exceptionCode);
        case WriteReport::Outcome::NoAnswer:
            return "\"no answer\"";
        case WriteReport::Outcome::NotSent:
            return "\"not sent\"";
        case WriteReport::Outcome::Mismatch:
            return "\"mismatch\",\"readBack\":" + std::to_string(report.readBack);
        case WriteReport::Outcome::Written:
            break;
    }
    return "\"written\"";
}

std::string DestinationJson(int station, const std::vector<StationTransfer::Write>& writes,
                            const std::vector<WriteReport>& reports) {
    size_t counts[5] = {};
    std::string failures;
    for (size_t i = 0; i < reports.size(); ++i) {
        ++counts[static_cast<int>(reports[i].outcome)];
        if (reports[i].outcome == WriteReport::Outcome::Written) continue;
        failures += std::string(failures.empty() ? "" : ",") +
                    "{\"code\":" + JsonString(writes[i].record->functionCode) +
                    ",\"outcome\":" + OutcomeJson(reports[i]) + "}";
    }
    return "{\"station\":" + std::to_string(station) + ",\"written\":" + std::to_string(counts[0]) +
           ",\"refused\":" + std::to_string(counts[1]) + ",\"noAnswer\":" + std::to_string(counts[2]) +
           ",\"notSent\":" + std::to_string(counts[3]) + ",\"mismatch\":" + std::to_string(counts[4]) +
           ",\"failures\":[" + failures + "]}";
}

// No answer outweighs a refusal or a mismatch.
int Worse(int a, int b) {
    if (a == kExitNoAnswer || b == kExitNoAnswer) return kExitNoAnswer;
    return std::max(a, b);
}
}  // namespace

int RunCopy(const CommissioningRun& run) {
    const StationDatabase& database = *run.database;
    const int source = run.options.station;
    const auto& destinations = run.options.commissioning.destinations;
    if (std::find(destinations.begin(), destinations.end(), source) != destinations.end()) {
        std::fprintf(stderr, "drivedesk-cli: station %d is the source and cannot be a destination\n", source);
        return kExitUsage;
    }
    std::vector<const ParameterRecord*> codes;
    std::string error;
    if (!SelectCodes(database, run.options.commissioning.codes, codes, error)) {
        std::fprintf(stderr, "drivedesk-cli: %s\n", error.c_str());
        return kExitUsage;
    }

    const auto reads = StationTransfer::Read(run.client, source, codes);
    std::vector<StationTransfer::Write> writes;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (reads[i].outcome == RegisterClient::Outcome::Answered && !reads[i].values.empty()) {
            writes.push_back({codes[i], reads[i].values[0]});
        } else {
            std::fprintf(stderr, "%s  %s  station %d: %s; not copied\n", codes[i]->functionCode.c_str(),
                         codes[i]->name.c_str(), source, StationTransfer::FailureText(reads[i]).c_str());
        }
    }
    int exitCode = StationTransfer::ExitCodeOf(reads);
    if (writes.empty()) {
        std::fprintf(stderr, "drivedesk-cli: nothing read from station %d; nothing copied\n", source);
        return exitCode == kExitDone ? kExitUsage : exitCode;
    }

    std::string json;
    for (const int destination : destinations) {
        const auto reports = StationTransfer::WriteAndVerify(run.client, destination, writes);
        exitCode = Worse(exitCode, StationTransfer::ExitCodeOf(reports));
        if (run.Json()) {
            json += (json.empty() ? "" : ",") + DestinationJson(destination, writes, reports);
            continue;
        }
        std::printf("station %d: %s\n", destination, StationTransfer::Tally(reports).c_str());
        for (size_t i = 0; i < reports.size(); ++i) {
            if (reports[i].outcome == WriteReport::Outcome::Written) continue;
            std::printf("station %d  %s  %s  %s\n", destination, writes[i].record->functionCode.c_str(),
                        writes[i].record->name.c_str(), StationTransfer::OutcomeText(reports[i]).c_str());
        }
        std::fflush(stdout);
    }
    if (run.Json()) {
        std::printf("{\"source\":%d,\"codes\":%zu,\"destinations\":[%s]}\n", source, writes.size(),
                    json.c_str());
    }
    return exitCode;
}
