// scan [--from A --to B] [--register ADDR]: the stations that answer, with their response times. Any
// reply, an exception or a refusal included, shows a drive is there. A lost link ends the scan: the
// stations found until then are shown, and the station it stopped at is named.
#include <atomic>

#include "cli/CliOutput.h"
#include "cli/Commissioning.h"
#include "cli/ExitCodes.h"
#include "cli/JsonText.h"
#include "cli/Progress.h"
#include "cli/StationTransfer.h"
#include "layers/StationScanner.h"

namespace {
struct Found {
    int station;
    double responseMs;
    std::string reply;  // "answered", "exception 2", "refused"
};
}  // namespace

int RunScan(const CommissioningRun& run) {
    const CommissioningOptions& arguments = run.options.commissioning;
    std::vector<Found> found;
    int stoppedAt = 0;  // the station the link was lost at
    {
        Progress progress("scanning", static_cast<size_t>(arguments.scanTo - arguments.scanFrom + 1));
        const StationScanner scanner([&run](uint32_t station, uint32_t address) {
            return run.client.Read(station, address, 1);
        });
        const std::atomic<bool> neverCancelled{false};
        const StationScanner::Outcome outcome = scanner.Scan(
            {arguments.scanFrom, arguments.scanTo, static_cast<uint32_t>(arguments.scanRegister)}, neverCancelled,
            [&progress](int, int done) { progress.Update(static_cast<size_t>(done)); });
        for (const StationScanner::Found& f : outcome.found) {
            const std::string failure = CliOutput::ReadFailure(f.reply);
            found.push_back({f.station, f.responseMs, failure.empty() ? "answered" : failure});
        }
        stoppedAt = outcome.stoppedAt;
    }
    if (run.Json()) {
        std::string json;
        for (const Found& f : found) {
            json += std::string(json.empty() ? "" : ",") + "{\"station\":" + std::to_string(f.station) +
                    ",\"responseMs\":" + CliOutput::Milliseconds(f.responseMs) +
                    ",\"reply\":" + JsonString(f.reply) + "}";
        }
        CliOutput::Result("{\"from\":" + std::to_string(arguments.scanFrom) +
                          ",\"to\":" + std::to_string(arguments.scanTo) + ",\"register\":" +
                          std::to_string(arguments.scanRegister) + ",\"stations\":[" + json + "]" +
                          (stoppedAt != 0 ? ",\"stoppedAt\":" + std::to_string(stoppedAt) : "") + "}");
    } else {
        for (const Found& f : found)
            CliOutput::Result(std::to_string(f.station) + "  " + CliOutput::Milliseconds(f.responseMs) +
                              " ms  " + f.reply);
    }
    if (stoppedAt != 0) {
        CliOutput::Error(CliOutput::LinkLost("the scan stopped at station " + std::to_string(stoppedAt)));
        return kExitLink;
    }
    return kExitDone;
}
