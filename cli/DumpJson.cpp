/*
 * Builds the whole dump as one string and hands it over in a single call, pairing codes and
 * results by index and stopping at the shorter list. A register without a value still gets its
 * entry, with the failure in place of raw and display.
 */
#include "cli/DumpJson.h"

#include <string>

#include "cli/CliOutput.h"
#include "cli/JsonText.h"
#include "cli/StationTransfer.h"
#include "files/CommissioningReport.h"

int PrintDumpJson(const DeviceData& data, int station, const std::vector<const ParameterRecord*>& codes,
                  const std::vector<RegisterClient::Result>& results) {
    std::string json = "{\"station\":" + std::to_string(station) + ",\"codes\":[";
    for (size_t i = 0; i < codes.size() && i < results.size(); ++i) {
        const ParameterRecord& record = *codes[i];
        const RegisterClient::Result& result = results[i];
        json += (i > 0 ? ",{\"code\":" : "{\"code\":") + JsonString(record.functionCode) +
                ",\"name\":" + JsonString(record.name) +
                ",\"register\":" + std::to_string(record.registerAddress);
        // The empty check guards values[0], so an answer without values takes the error branch.
        if (result.outcome == RegisterClient::Outcome::Answered && !result.values.empty()) {
            json += ",\"raw\":" + std::to_string(result.values[0]) +
                    ",\"display\":" + JsonString(DriveValueText(data, record, result.values[0])) + "}";
        } else {
            json += ",\"error\":" + JsonString(CliOutput::ReadFailure(result));
            if (const std::string reason = CliOutput::FailureReason(result); !reason.empty())
                json += ",\"reason\":" + JsonString(reason);
            json += "}";
        }
    }
    CliOutput::Result(json + "]}");
    // Taken from all results, including those that had no code to pair with.
    return StationTransfer::ExitCodeOf(results);
}
