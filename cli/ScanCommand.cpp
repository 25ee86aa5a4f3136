// scan [--from A --to B] [--register ADDR]: the stations that answer, with their response times. Any
// reply, an exception or a refusal included, shows a drive is there. A lost link ends the scan: the
// stations found until then are shown, and the station it stopped at is named.
#include <chrono>

#include "cli/CliOutput.h"
#include "cli/Commissioning.h"
#include "cli/ExitCodes.h"
#include "cli/JsonText.h"
#include "cli/Progress.h"
#include "cli/StationTransfer.h"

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
        for (int station = arguments.scanFrom; station <= arguments.scanTo; ++station) {
            const auto started = std::chrono::steady_clock::now();
            const auto result = run.client.Read(static_cast<uint32_t>(station),
                                                static_cast<uint32_t>(arguments.scanRegister), 1);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            if (result.outcome == RegisterClient::Outcome::LinkLost) {
                stoppedAt = station;
                break;
            }
            if (result.outcome != RegisterClient::Outcome::NoAnswer) {
                const std::string failure = CliOutput::ReadFailure(result);
                found.push_back({station, ms, failure.empty() ? "answered" : failure});
            }
            progress.Update(static_cast<size_t>(station - arguments.scanFrom + 1));
        }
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
