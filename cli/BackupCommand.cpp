// backup FILE.parameters [--partial]: every function code of the station into a parameters file the
// window imports. A backup that could not read every code writes nothing, so that it never replaces a
// complete file; with --partial it writes what it read and names the missing codes in the file.
#include <algorithm>
#include <map>

#include "cli/CliOutput.h"
#include "cli/Commissioning.h"
#include "cli/DeviceIdentity.h"
#include "cli/ExitCodes.h"
#include "cli/StationTransfer.h"
#include "files/ParametersFile.h"

int RunBackup(const CommissioningRun& run) {
    const StationDatabase& database = *run.database;
    const int station = run.options.station;
    const auto codes = database.FunctionCodesInGroupOrder();
    const auto reads = StationTransfer::Read(run.client, station, codes);

    std::map<const ParameterRecord*, uint16_t> values;
    std::vector<std::string> missing;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (reads[i].outcome == RegisterClient::Outcome::Answered && !reads[i].values.empty()) {
            values[codes[i]] = reads[i].values[0];
        } else {
            CliOutput::Failure(CliOutput::CodeLine(*codes[i], CliOutput::ReadFailure(reads[i])));
            missing.push_back(codes[i]->functionCode);
        }
    }
    const int readExit = StationTransfer::ExitCodeOf(reads);
    if (readExit == kExitLink) {
        CliOutput::Error(CliOutput::LinkLost("nothing written"));
        return readExit;
    }
    // A drive that stopped answering gives no backup at all; a code it refuses to read, or whose answer
    // could not be trusted, is a missing code.
    const bool silent = std::any_of(reads.begin(), reads.end(), [](const RegisterClient::Result& read) {
        return read.outcome == RegisterClient::Outcome::NoAnswer;
    });
    if (silent) {
        CliOutput::Error(CliOutput::Silent(station, "nothing written"));
        return readExit;
    }

    const std::string path = ParametersFile::WithExtension(run.options.commissioning.file);
    const std::string counted = std::to_string(values.size()) + " of " + std::to_string(codes.size()) +
                                " function codes of station " + std::to_string(station);
    if (!missing.empty() && !run.options.commissioning.partial) {
        CliOutput::Error("read " + counted + "; nothing written, " + path +
                         " left as it was (--partial writes the codes read)");
        return readExit;
    }

    const DeviceIdentity identity = DeviceIdentity::Of(run.options.database);
    const std::string deviceType = run.options.commissioning.deviceType.empty()
                                       ? identity.types.front()
                                       : run.options.commissioning.deviceType;
    ParameterSet set = ParametersFile::FromDeviceData(
        database.Data(), station, deviceType, identity.dataBase,
        [&](const ParameterRecord& record) { return static_cast<int32_t>(values.at(&record)); },
        [&](const ParameterGroup&, const ParameterRecord& record) { return values.count(&record) != 0; });
    set.missing = missing;
    std::string error;
    if (!ParametersFile::Write(path, set, &error)) {
        CliOutput::Error(error);
        return kExitLink;
    }
    if (missing.empty()) {
        CliOutput::Result(path + "  " + std::to_string(values.size()) + " function codes of station " +
                          std::to_string(station));
    } else {
        CliOutput::Result(path + "  " + counted + ", partial: " + std::to_string(missing.size()) +
                          " missing");
    }
    return readExit;
}
