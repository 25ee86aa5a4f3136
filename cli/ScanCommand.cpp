// scan [--from A --to B] [--register ADDR]: the stations that answer, with their response times. Any
// reply, an exception or a refusal included, shows a drive is there.
#include <chrono>
#include <cstdio>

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
    {
        Progress progress("scanning", static_cast<size_t>(arguments.scanTo - arguments.scanFrom + 1));
        for (int station = arguments.scanFrom; station <= arguments.scanTo; ++station) {
            const auto started = std::chrono::steady_clock::now();
            const auto result = run.client.Read(static_cast<uint32_t>(station),
                                                static_cast<uint32_t>(arguments.scanRegister), 1);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            if (result.outcome != RegisterClient::Outcome::NoAnswer) {
                const std::string failure = StationTransfer::FailureText(result);
                found.push_back({station, ms, failure.empty() ? "answered" : failure});
            }
            progress.Update(static_cast<size_t>(station - arguments.scanFrom + 1));
        }
    }
    if (run.Json()) {
        std::string json;
        for (const Found& f : found) {
            char ms[32];
            std::snprintf(ms, sizeof ms, "%.1f", f.responseMs);
            json += std::string(json.empty() ? "" : ",") + "{\"station\":" + std::to_string(f.station) +
                    ",\"responseMs\":" + ms + ",\"reply\":" + JsonString(f.reply) + "}";
        }
        std::printf("{\"from\":%d,\"to\":%d,\"register\":%ld,\"stations\":[%s]}\n", arguments.scanFrom,
                    arguments.scanTo, arguments.scanRegister, json.c_str());
    } else {
        for (const Found& f : found)
            std::printf("%d  %.1f ms  %s\n", f.station, f.responseMs, f.reply.c_str());
    }
    return kExitDone;
}
