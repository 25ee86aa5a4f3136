#include "cli/Differences.h"

#include <set>

#include "cli/CliOutput.h"
#include "cli/DeviceIdentity.h"
#include "cli/JsonText.h"
#include "cli/StationTransfer.h"
#include "devicedata/ParameterDisplay.h"
#include "files/ParametersFile.h"

Comparison CompareWithDrive(const CommissioningRun& run, int station,
                            const std::vector<ReferenceValue>& reference) {
    std::vector<const ParameterRecord*> codes;
    for (const ReferenceValue& r : reference) codes.push_back(r.record);
    const auto reads = StationTransfer::Read(run.client, station, codes);
    Comparison comparison;
    comparison.readExit = StationTransfer::ExitCodeOf(reads);
    for (size_t i = 0; i < reference.size(); ++i) {
        if (reads[i].outcome != RegisterClient::Outcome::Answered || reads[i].values.empty()) {
            CliOutput::Failure(CliOutput::CodeLine(*codes[i], station, CliOutput::ReadFailure(reads[i])));
            comparison.unread.push_back(codes[i]);
            continue;
        }
        if (reads[i].values[0] != reference[i].value) {
            comparison.differences.push_back({codes[i], reads[i].values[0], reference[i].value});
        }
    }
    return comparison;
}

bool ReadFileReference(const CommissioningRun& run, std::vector<ReferenceValue>& reference,
                       std::string& why) {
    ParameterSet set;
    const std::string& path = run.options.commissioning.file;
    if (!ParametersFile::Read(path, set, &why)) return false;
    if (!DeviceIdentity::Of(run.options.database).Accepts(set, why)) {
        why = path + ": " + why;
        return false;
    }
    const DeviceData& data = run.database->Data();
    std::set<const ParameterRecord*> seen;
    for (const ParameterSet::Group& group : set.groups) {
        for (const ParameterSet::FunctionCode& code : group.functionCodes) {
            const ParameterRecord* record = data.FindParameter(code.functionCode);
            if (record == nullptr || record->registerAddress != code.registerAddress) {
                CliOutput::Error(code.functionCode + " at " + CliOutput::RegisterName(code.registerAddress) +
                                 " is not in " + run.options.database + "; skipped");
                continue;
            }
            if (seen.insert(record).second) {
                reference.push_back({record, static_cast<uint16_t>(code.value & 0xFFFF)});
            }
        }
    }
    return true;
}

std::string DifferenceLine(const StationDatabase& database, const Difference& difference) {
    const ParameterRecord& record = *difference.record;
    return CliOutput::CodeLine(record,
                               DisplayParameterValue(database.Data(), record, difference.drive) + "  " +
                                   DisplayParameterValue(database.Data(), record, difference.reference));
}

namespace {
std::string ValueJson(const StationDatabase& database, const ParameterRecord& record, uint16_t raw) {
    return "{\"raw\":" + std::to_string(raw) +
           ",\"display\":" + JsonString(DisplayParameterValue(database.Data(), record, raw)) + "}";
}
}  // namespace

std::string DifferenceJson(const StationDatabase& database, const Difference& difference) {
    const ParameterRecord& record = *difference.record;
    return "{\"code\":" + JsonString(record.functionCode) + ",\"name\":" + JsonString(record.name) +
           ",\"register\":" + std::to_string(record.registerAddress) +
           ",\"drive\":" + ValueJson(database, record, difference.drive) +
           ",\"reference\":" + ValueJson(database, record, difference.reference) + "}";
}
