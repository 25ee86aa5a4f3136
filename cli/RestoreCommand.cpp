// restore FILE.parameters [--yes] [--only-changed]: shows how the drive differs from the file, then
// writes the file's values after confirmation and reads each one back.
#include <cstdio>
#include <iostream>
#include <string>

#include "cli/Differences.h"
#include "cli/ExitCodes.h"
#include "cli/StationTransfer.h"

namespace {
bool Confirmed(size_t count, int station) {
    std::fprintf(stderr, "write %zu values to station %d? [y/N] ", count, station);
    std::fflush(stderr);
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
        std::fprintf(stderr, "drivedesk-cli: %s\n", why.c_str());
        return kExitLink;
    }
    const int station = run.options.station;
    const Comparison comparison = CompareWithDrive(run, station, fileValues);
    if (comparison.readExit == kExitNoAnswer && comparison.unread.size() == fileValues.size()) {
        std::fprintf(stderr, "drivedesk-cli: station %d did not answer; nothing written\n", station);
        return kExitNoAnswer;
    }
    for (const Difference& difference : comparison.differences) {
        std::printf("%s\n", DifferenceLine(*run.database, difference).c_str());
    }
    std::printf("%zu of %zu function codes differ\n", comparison.differences.size(), fileValues.size());

    std::vector<StationTransfer::Write> writes;
    if (arguments.onlyChanged) {
        for (const Difference& d : comparison.differences) writes.push_back({d.record, d.reference});
    } else {
        for (const ReferenceValue& r : fileValues) writes.push_back({r.record, r.value});
    }
    if (writes.empty()) return comparison.readExit;
    std::fflush(stdout);
    if (!arguments.yes && !Confirmed(writes.size(), station)) {
        std::printf("nothing written\n");
        return kExitDone;
    }

    const auto reports = StationTransfer::WriteAndVerify(run.client, station, writes);
    for (size_t i = 0; i < reports.size(); ++i) {
        if (reports[i].outcome == StationTransfer::WriteReport::Outcome::Written) continue;
        std::printf("%s  %s  %s\n", writes[i].record->functionCode.c_str(), writes[i].record->name.c_str(),
                    StationTransfer::OutcomeText(reports[i]).c_str());
    }
    std::printf("station %d: %s\n", station, StationTransfer::Tally(reports).c_str());
    return StationTransfer::ExitCodeOf(reports);
}
