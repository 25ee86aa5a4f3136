// scan [--from A --to B] [--register ADDR]: the stations that answer, with their response times. Any
// clean reply, an exception or a refusal included, shows a drive is there; an address whose replies the
// link could not attribute with certainty is named on standard error instead of listed. A lost link ends
// the scan: the stations found until then are shown, and the station it stopped at is named.
#include "cli/ScanCommand.h"

#include <atomic>

#include "cli/CliOutput.h"
#include "cli/Commissioning.h"
#include "cli/ExitCodes.h"
#include "cli/JsonText.h"
#include "cli/Progress.h"
#include "cli/StationTransfer.h"

namespace {
// An empty failure text is taken as a plain answer. Any other text becomes the reply itself, since
// the station is listed as found either way.
std::string Reply(const StationScanner::Found& found) {
    const std::string failure = CliOutput::ReadFailure(found.reply);
    return failure.empty() ? "answered" : failure;
}

// A misfit takes precedence, and the anomaly is named only when there is none. DescribeScan makes
// the same test for its wording and exit code, so the two have to change together.
std::string Reason(const StationScanner::Unsure& unsure) {
    return unsure.misfit != AnswerMisfit::None ? AnswerMisfitText(unsure.misfit) : LineAnomalyText(unsure.anomaly);
}
}  // namespace

// Works from the outcome alone and prints nothing; RunScan does the printing. The json flag
// changes only the lines for standard output, while the errors and the exit code are built the
// same way for both forms.
ScanReport DescribeScan(const StationScanner::Range& range, const StationScanner::Outcome& outcome, bool json) {
    ScanReport report;
    if (json) {
        std::string stations;
        for (const StationScanner::Found& f : outcome.found) {
            // The comma goes in front of every entry but the first, which is recognised by the
            // string still being empty. Stations 3 and 7 thus give two objects with one comma
            // between them and none at the end.
            stations += std::string(stations.empty() ? "" : ",") + "{\"station\":" + std::to_string(f.station) +
                        ",\"responseMs\":" + CliOutput::Milliseconds(f.responseMs) +
                        ",\"reply\":" + JsonString(Reply(f)) + "}";
        }
        std::string doubled;
        for (int station : outcome.doubled) doubled += (doubled.empty() ? "" : ",") + std::to_string(station);
        std::string unsure;
        for (const StationScanner::Unsure& u : outcome.unsure) {
            unsure += std::string(unsure.empty() ? "" : ",") + "{\"station\":" + std::to_string(u.station) +
                      ",\"reason\":" + JsonString(Reason(u)) + "}";
        }
        // Lists without entries still appear as []. The stoppedAt key is present only for a scan
        // that was cut short, as 0 means it was not.
        report.out.push_back("{\"from\":" + std::to_string(range.from) + ",\"to\":" + std::to_string(range.to) +
                             ",\"register\":" + std::to_string(range.address) + ",\"stations\":[" + stations +
                             "],\"twoDrivesMayAnswer\":[" + doubled + "],\"unsure\":[" + unsure +
                             "],\"spoiledFrames\":" + std::to_string(outcome.spoiledFrames) +
                             ",\"mayBeIncomplete\":" + (outcome.MayBeIncomplete() ? "true" : "false") +
                             (outcome.stoppedAt != 0 ? ",\"stoppedAt\":" + std::to_string(outcome.stoppedAt) : "") +
                             "}");
    } else {
        // A scan that finds no station leaves standard output empty in this form.
        for (const StationScanner::Found& f : outcome.found)
            report.out.push_back(std::to_string(f.station) + "  " + CliOutput::Milliseconds(f.responseMs) + " ms  " +
                                 Reply(f));
    }
    int exitCode = kExitDone;
    for (int station : outcome.doubled) {
        report.errors.push_back("two drives may answer at address " + std::to_string(station));
        exitCode = WorseExit(exitCode, kExitNoAnswer);
    }
    for (const StationScanner::Unsure& u : outcome.unsure) {
        // With a misfit, answers did come but did not fit the request, so the exit code is that of
        // an exception. Without one nothing reliable was heard, which counts like no answer.
        const bool wrong = u.misfit != AnswerMisfit::None;
        report.errors.push_back(std::string(wrong ? "wrong answer" : "no reliable answer") + " at address " +
                                std::to_string(u.station) + ": " + Reason(u));
        exitCode = WorseExit(exitCode, wrong ? kExitException : kExitNoAnswer);
    }
    // Spoiled frames add a message but leave the exit code as it is.
    if (outcome.spoiledFrames > 0) {
        report.errors.push_back(std::to_string(outcome.spoiledFrames) +
                                (outcome.spoiledFrames == 1 ? " spoiled frame" : " spoiled frames") +
                                " heard; the result may be incomplete");
    }
    if (outcome.stoppedAt != 0) {
        report.errors.push_back(CliOutput::LinkLost("the scan stopped at station " + std::to_string(outcome.stoppedAt)));
        // Assigned instead of passed through WorseExit: a lost link overrides whatever the loops
        // above found.
        exitCode = kExitLink;
    }
    report.exitCode = exitCode;
    return report;
}

int RunScan(const CommissioningRun& run) {
    const CommissioningOptions& arguments = run.options.commissioning;
    const StationScanner::Range range{arguments.scanFrom, arguments.scanTo,
                                      static_cast<uint32_t>(arguments.scanRegister)};
    StationScanner::Outcome outcome;
    {
        // Both ends of the range are scanned, so 1 to 10 makes 10 steps. The enclosing block
        // destroys the progress display before the first result is printed.
        Progress progress("scanning", static_cast<size_t>(arguments.scanTo - arguments.scanFrom + 1));
        const StationScanner scanner(
            [&run](uint32_t station, uint32_t address) { return run.client.Read(station, address, 1); },
            run.integrity);
        // Nothing here sets this flag, so the scan is not cancelled from this side.
        const std::atomic<bool> neverCancelled{false};
        outcome = scanner.Scan(range, neverCancelled,
                               [&progress](int, int done) { progress.Update(static_cast<size_t>(done)); });
    }
    const ScanReport report = DescribeScan(range, outcome, run.Json());
    for (const std::string& line : report.out) CliOutput::Result(line);
    for (const std::string& line : report.errors) CliOutput::Error(line);
    return report.exitCode;
}
