// restore FILE.parameters [--yes] [--only-changed] [--skip-missing]: shows how the drive differs from the
// file, then writes the file's values after confirmation and reads each one back. A partial file (one
// naming missing codes) is refused unless --skip-missing.
#include <iostream>
#include <string>

#include "cli/CliOutput.h"
#include "cli/Differences.h"
#include "cli/ExitCodes.h"
#include "cli/StationTransfer.h"

namespace {
// The first character alone decides: "yes" and "Y" agree, while an empty line, a leading space or
// the end of input counts as no. A run without a terminal and without --yes therefore writes
// nothing.
bool Confirmed(size_t count, int station) {
    CliOutput::Ask("write " + std::to_string(count) + " values to station " + std::to_string(station) +
                   "? [y/N]");
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}
}  // namespace

int RunRestore(const CommissioningRun& run) {
    const CommissioningOptions& arguments = run.options.commissioning;
    std::vector<ReferenceValue> fileValues;
    std::string why;
    if (!ReadFileReference(run, fileValues, why)) {
        CliOutput::Error(why);
        return kExitLink;
    }
    const int station = run.options.station;
    const Comparison comparison = CompareWithDrive(run, station, fileValues);
    // A lost link is dealt with before the differences are printed, so a comparison cut short is
    // not shown as a result.
    if (comparison.readExit == kExitLink) {
        CliOutput::Error(CliOutput::LinkLost("nothing written"));
        return kExitLink;
    }
    // The station counts as silent only if no value of the file could be read. With 10 values and
    // 3 unread, the restore goes on.
    if (comparison.readExit == kExitNoAnswer && comparison.unread.size() == fileValues.size()) {
        CliOutput::Error(CliOutput::Silent(station, "nothing written"));
        return kExitNoAnswer;
    }
    for (const Difference& difference : comparison.differences) {
        CliOutput::Result(DifferenceLine(*run.database, difference));
    }
    CliOutput::Result(std::to_string(comparison.differences.size()) + " of " +
                      std::to_string(fileValues.size()) + " function codes differ");

    std::vector<StationTransfer::Write> writes;
    if (arguments.onlyChanged) {
        for (const Difference& d : comparison.differences) writes.push_back({d.record, d.reference});
    } else {
        for (const ReferenceValue& r : fileValues) writes.push_back({r.record, r.value});
    }
    // Returning the exit code of the comparison, not kExitDone, keeps codes that could not be read
    // from passing for a full match.
    if (writes.empty()) return comparison.readExit;
    // With --yes, standard input is not touched. Declining is not a failure and exits with
    // kExitDone.
    if (!arguments.yes && !Confirmed(writes.size(), station)) {
        CliOutput::Result("nothing written");
        return kExitDone;
    }

    const auto reports = StationTransfer::WriteAndVerify(run.client, station, writes);
    // The reports come back one per write and in the same order, so index i finds the code a
    // report belongs to.
    for (size_t i = 0; i < reports.size(); ++i) {
        if (reports[i].outcome == StationTransfer::WriteReport::Outcome::Written) continue;
        CliOutput::Result(CliOutput::CodeLine(*writes[i].record, CliOutput::WriteOutcome(reports[i])));
    }
    CliOutput::Result("station " + std::to_string(station) + ": " + CliOutput::Tally(reports));
    const int exitCode = StationTransfer::ExitCodeOf(reports);
    // This also covers a link lost during the read-back, because an unconfirmed write takes the
    // exit code of its failed read.
    if (exitCode == kExitLink) CliOutput::Error(CliOutput::LinkLost("the restore stopped"));
    return exitCode;
}
