// diff FILE.parameters [--skip-missing] | --defaults | --station N: one line per function code where the
// drive differs. A partial file is refused unless --skip-missing.
#include "cli/CliOutput.h"
#include "cli/Differences.h"
#include "cli/ExitCodes.h"
#include "cli/JsonText.h"
#include "cli/StationTransfer.h"

namespace {
// The reference values and what they are, as the report names them.
struct Reference {
    // Raw register values with their records; codes for which another station gave no value are
    // absent.
    std::vector<ReferenceValue> values;
    std::string name;
};

// False means the comparison cannot go on: the message has been printed and exitCode is set. True
// may still come with a failing exitCode, when another station answered for some codes only; the
// comparison then goes on with those.
bool BuildReference(const CommissioningRun& run, Reference& reference, int& exitCode) {
    const CommissioningOptions& arguments = run.options.commissioning;
    const auto codes = run.database->FunctionCodesInGroupOrder();
    if (arguments.againstDefaults) {
        reference.name = "defaults";
        for (const ParameterRecord* record : codes) {
            // Cut to the 16 bits a register holds so it can be compared with a raw reading: a
            // default of -1 becomes 65535.
            reference.values.push_back({record, static_cast<uint16_t>(record->initialValue & 0xFFFF)});
        }
        return true;
    }
    if (arguments.otherStation != 0) {
        reference.name = "station " + std::to_string(arguments.otherStation);
        const auto reads = StationTransfer::Read(run.client, arguments.otherStation, codes);
        for (size_t i = 0; i < codes.size(); ++i) {
            if (reads[i].outcome == RegisterClient::Outcome::Answered && !reads[i].values.empty()) {
                reference.values.push_back({codes[i], reads[i].values[0]});
            } else {
                CliOutput::Failure(
                    CliOutput::CodeLine(*codes[i], arguments.otherStation, CliOutput::ReadFailure(reads[i])));
            }
        }
        exitCode = StationTransfer::ExitCodeOf(reads);
        // A lost link ends the command even if some values arrived, since the drive to compare is
        // read through the same client.
        if (exitCode == kExitLink) {
            CliOutput::Error(CliOutput::LinkLost("nothing compared"));
            return false;
        }
        // One value is enough to go on; the station is called silent only when it gave none at
        // all.
        if (exitCode == kExitNoAnswer && reference.values.empty()) {
            CliOutput::Error(CliOutput::Silent(arguments.otherStation));
            return false;
        }
        return true;
    }
    reference.name = arguments.file;
    std::string why;
    if (!ReadFileReference(run, reference.values, why)) {
        CliOutput::Error(why);
        exitCode = kExitLink;
        return false;
    }
    return true;
}
}  // namespace

int RunDiff(const CommissioningRun& run) {
    Reference reference;
    int referenceExit = kExitDone;
    if (!BuildReference(run, reference, referenceExit)) return referenceExit;
    const int station = run.options.station;
    const Comparison comparison = CompareWithDrive(run, station, reference.values);

    if (run.Json()) {
        // Codes the drive gave no value for are taken off the count: 40 reference values with 2
        // unread give 38 compared.
        std::string json =
            "{\"station\":" + std::to_string(station) + ",\"against\":" + JsonString(reference.name) +
            ",\"compared\":" + std::to_string(reference.values.size() - comparison.unread.size()) +
            ",\"differences\":[";
        for (size_t i = 0; i < comparison.differences.size(); ++i) {
            json += (i > 0 ? "," : "") + DifferenceJson(*run.database, comparison.differences[i]);
        }
        json += "],\"unread\":[";
        for (size_t i = 0; i < comparison.unread.size(); ++i) {
            json += (i > 0 ? "," : "") + JsonString(comparison.unread[i]->functionCode);
        }
        CliOutput::Result(json + "]}");
    } else {
        // When nothing differs no result line is printed, and the exit code alone tells the match.
        for (const Difference& difference : comparison.differences) {
            CliOutput::Result(DifferenceLine(*run.database, difference));
        }
    }
    // Codes that could not be compared outweigh the differences found among the others.
    if (comparison.readExit == kExitLink) CliOutput::Error(CliOutput::LinkLost("the comparison stopped"));
    if (comparison.readExit != kExitDone) return comparison.readExit;
    // An incomplete reference outranks the differences too, so kExitDone and kExitDifferences are
    // returned from here only when neither read reported a failure.
    if (referenceExit != kExitDone) return referenceExit;
    return comparison.differences.empty() ? kExitDone : kExitDifferences;
}
