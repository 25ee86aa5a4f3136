// copy --to STATIONS [--codes CODES]: the source station's values to each destination, every written
// value read back, and a report per destination.
#include <algorithm>
#include <sstream>

#include "cli/CliOutput.h"
#include "cli/Commissioning.h"
#include "cli/ExitCodes.h"
#include "cli/JsonText.h"
#include "cli/StationTransfer.h"

namespace {
using WriteReport = StationTransfer::WriteReport;

// "F01.00-F01.20,F02.05": the codes in group order from the first to the last of each range.
bool SelectCodes(const StationDatabase& database, const std::string& text,
                 std::vector<const ParameterRecord*>& selected, std::string& error) {
    // Codes are kept in the order the items name them, and within a range in group order, so a
    // range may cross groups.
    const auto all = database.FunctionCodesInGroupOrder();
    if (text.empty()) {
        selected = all;
        return true;
    }
    // Turns a code into its place in the group order, so that a range becomes a run of indexes. A
    // record the database finds but does not list among the function codes is refused with the
    // same message as an unknown code.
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
            // Overlapping items must not write a code twice: F01.00-F01.05,F01.03 selects F01.03
            // once, at its first place.
            if (std::find(selected.begin(), selected.end(), all[i]) == selected.end())
                selected.push_back(all[i]);
        }
    }
    return true;
}

// Gives the outcome's word and, where there is a detail, a further key of the same object: a
// refusal with exception 3 gives "refused","exception":3. The caller must therefore place it
// directly after the "outcome" key inside an open object.
std::string OutcomeJson(const WriteReport& report) {
    const std::string word = JsonString(CliOutput::WriteOutcomeWord(report.outcome));
    if (report.outcome == WriteReport::Outcome::Refused)
        return word + ",\"exception\":" + std::to_string(report.exceptionCode);
    if (report.outcome == WriteReport::Outcome::Mismatch)
        return word + ",\"readBack\":" + std::to_string(report.readBack);
    if (report.outcome == WriteReport::Outcome::WrongEcho)
        return word + ",\"echoed\":" + std::to_string(report.echoed);
    if (report.outcome == WriteReport::Outcome::Unconfirmed)
        return word + ",\"readBackFailure\":" + JsonString(CliOutput::ReadBackFailure(report));
    if (report.outcome == WriteReport::Outcome::Unreliable)
        return word + ",\"reason\":" + JsonString(LineAnomalyText(report.anomaly));
    if (report.outcome == WriteReport::Outcome::WrongAnswer)
        return word + ",\"reason\":" + JsonString(AnswerMisfitText(report.misfit));
    return word;
}

// The counts of answers that could not be trusted appear, as in the tally, only when there were some.
std::string RareCount(const char* name, size_t count) {
    // The comma comes with the pair, so the result can follow a finished pair whether or not there
    // was anything to count.
    return count == 0 ? std::string() : ",\"" + std::string(name) + "\":" + std::to_string(count);
}

std::string DestinationJson(int station, const std::vector<StationTransfer::Write>& writes,
                            const std::vector<WriteReport>& reports) {
    // The outcome's numeric value is the index, so the keys below depend on the order of the
    // enumerators: 0 is written, 1 refused, up to 9 for wrong answers. A new outcome needs a
    // larger array and a key of its own, and one inserted in between shifts the rest.
    size_t counts[10] = {};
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
           ",\"notConfirmed\":" + std::to_string(counts[5]) + ",\"wrongEcho\":" + std::to_string(counts[6]) +
           ",\"linkLost\":" + std::to_string(counts[7]) + RareCount("unreliable", counts[8]) +
           RareCount("wrongAnswer", counts[9]) + ",\"failures\":[" + failures + "]}";
}
}  // namespace

// Reads the source once and writes that one set of values to each destination in turn, so a source
// that changes meanwhile does not give the destinations different values. The exit code is carried
// from the read through the writes.
int RunCopy(const CommissioningRun& run) {
    const StationDatabase& database = *run.database;
    const int source = run.options.station;
    const auto& destinations = run.options.commissioning.destinations;
    if (std::find(destinations.begin(), destinations.end(), source) != destinations.end()) {
        CliOutput::Error("station " + std::to_string(source) + " is the source and cannot be a destination");
        return kExitUsage;
    }
    std::vector<const ParameterRecord*> codes;
    std::string error;
    if (!SelectCodes(database, run.options.commissioning.codes, codes, error)) {
        CliOutput::Error(error);
        return kExitUsage;
    }

    const auto reads = StationTransfer::Read(run.client, source, codes);
    std::vector<StationTransfer::Write> writes;
    for (size_t i = 0; i < codes.size(); ++i) {
        // An answer without a register holds no value to copy, so values[0] is touched only after
        // the check. Codes that failed are left out and the copy goes on with the others.
        if (reads[i].outcome == RegisterClient::Outcome::Answered && !reads[i].values.empty()) {
            writes.push_back({codes[i], reads[i].values[0]});
        } else {
            CliOutput::Failure(
                CliOutput::CodeLine(*codes[i], source, CliOutput::ReadFailure(reads[i]) + "; not copied"));
        }
    }
    int exitCode = StationTransfer::ExitCodeOf(reads);
    if (exitCode == kExitLink) {
        CliOutput::Error(CliOutput::LinkLost("nothing copied"));
        return exitCode;
    }
    if (writes.empty()) {
        CliOutput::Error("nothing read from station " + std::to_string(source) + "; nothing copied");
        // Having nothing to write must not end as success, even if the reads by themselves count
        // as done.
        return exitCode == kExitDone ? kExitUsage : exitCode;
    }

    std::string json;
    for (const int destination : destinations) {
        // Once the link is lost the destinations left are not tried.
        WriteReport notSent;
        // One such report per write keeps the tally and the JSON complete for a destination that
        // was not tried: with 20 writes it reads not sent 20.
        notSent.outcome = WriteReport::Outcome::NotSent;
        const auto reports = exitCode == kExitLink
                                 ? std::vector<WriteReport>(writes.size(), notSent)
                                 : StationTransfer::WriteAndVerify(run.client, destination, writes);
        // Joined with the earlier code instead of replacing it, so a destination that took its
        // values does not cover an earlier failure. The next pass tests the result for kExitLink.
        exitCode = WorseExit(exitCode, StationTransfer::ExitCodeOf(reports));
        if (run.Json()) {
            json += (json.empty() ? "" : ",") + DestinationJson(destination, writes, reports);
            continue;
        }
        CliOutput::Result("station " + std::to_string(destination) + ": " + CliOutput::Tally(reports));
        for (size_t i = 0; i < reports.size(); ++i) {
            if (reports[i].outcome == WriteReport::Outcome::Written) continue;
            CliOutput::Result(CliOutput::StationCodeLine(destination, *writes[i].record,
                                                         CliOutput::WriteOutcome(reports[i])));
        }
        // Pushes this destination's lines out before the next one's writes begin, also when
        // standard output is buffered.
        std::fflush(stdout);
    }
    if (run.Json()) {
        // "codes" counts the values read from the source and meant for each destination, not the
        // codes selected.
        CliOutput::Result("{\"source\":" + std::to_string(source) + ",\"codes\":" +
                          std::to_string(writes.size()) + ",\"destinations\":[" + json + "]}");
    }
    if (exitCode == kExitLink) CliOutput::Error(CliOutput::LinkLost("the copy stopped"));
    return exitCode;
}
