/*
 * Turns a loaded device database into lookups, display lines and register lists, and uses them to
 * dump a whole station. Everything reads the one entry that Load fills, so Load has to succeed
 * first. FunctionCodesByGroup sets the order: the flat code list, the addresses and the blocks all
 * derive from it, which lets a dump match results to codes by position. Dump reads through the
 * client, hands codes and results to one of two printers and returns the printer's exit code.
 */
#include "cli/StationDatabase.h"

#include <set>

#include "cli/CliOutput.h"
#include "cli/DumpJson.h"
#include "cli/ExitCodes.h"
#include "cli/Progress.h"
#include "cli/StationTransfer.h"
#include "devicedata/DeviceDataLoader.h"
#include "devicedata/ParameterDisplay.h"
#include "devicedata/ValueFormat.h"
#include "files/CommissioningReport.h"

bool StationDatabase::Load(const std::string& path, std::string& error) {
    return LoadDeviceData(path, &entry, &error) == 1;
}

const ParameterRecord* StationDatabase::Find(const std::string& functionCode) const {
    return entry.Data().FindParameter(functionCode);
}

std::string StationDatabase::Line(const ParameterRecord& record, int32_t raw) const {
    return CliOutput::CodeLine(record, DriveValueText(entry.Data(), record, raw));
}

// Checks the text against the format and limits of the record first and converts it afterwards. On
// a refusal the 0 only fills the field; the text carries the reason.
WriteValue StationDatabase::ValueFor(const ParameterRecord& record, const std::string& text) const {
    const ValueCheck check = ValidateValueText(record.formatCode, text, record.minimum, record.maximum);
    if (check.outcome == ValueCheck::Outcome::Refused) return {false, 0, check.text};
    // An accepted value is converted from the text the check returned. With any other outcome
    // short of a refusal, the text goes on as typed and ValueForWrite decides.
    return ValueForWrite(record.formatCode,
                         check.outcome == ValueCheck::Outcome::Accepted ? check.text : text);
}

void StationDatabase::PrintGroups() const {
    for (const auto& group : entry.Data().groups) {
        CliOutput::Result(CliOutput::GroupLine(*group));
    }
}

std::vector<const ParameterRecord*> StationDatabase::FunctionCodesInGroupOrder() const {
    std::vector<const ParameterRecord*> codes;
    for (const auto& group : FunctionCodesByGroup()) codes.insert(codes.end(), group.begin(), group.end());
    return codes;
}

std::vector<uint32_t> StationDatabase::DumpAddresses() const {
    std::vector<uint32_t> addresses;
    for (const ParameterRecord* record : FunctionCodesInGroupOrder())
        addresses.push_back(static_cast<uint32_t>(record->registerAddress));
    return addresses;
}

// If one group holds registers 10 to 12 and the next 13 and 14, the two are split into blocks
// separately although 12 and 13 are neighbours.
std::vector<RegisterClient::Block> StationDatabase::DumpBlocks() const {
    std::vector<RegisterClient::Block> blocks;
    for (const auto& group : FunctionCodesByGroup()) {
        std::vector<uint32_t> addresses;
        for (const ParameterRecord* record : group)
            addresses.push_back(static_cast<uint32_t>(record->registerAddress));
        // Blocks never reach across groups.
        for (const auto& block : RegisterClient::ConsecutiveBlocks(addresses)) blocks.push_back(block);
    }
    return blocks;
}

std::vector<std::vector<const ParameterRecord*>> StationDatabase::FunctionCodesByGroup() const {
    std::vector<std::vector<const ParameterRecord*>> groups;
    std::set<const ParameterRecord*> seen;
    for (const auto& group : entry.Data().groups) {
        // The list is added before its codes are looked at, so a group whose codes all appeared
        // earlier stays as an empty list and positions still match the groups of the database.
        groups.emplace_back();
        for (const ParameterRecord* record : group->parameters) {
            // insert reports false in second for a record already seen. Records are compared by
            // pointer, not by function code.
            if (seen.insert(record).second) groups.back().push_back(record);
        }
    }
    return groups;
}

int StationDatabase::Dump(RegisterClient& client, int station, bool json, bool single) const {
    const auto codes = FunctionCodesInGroupOrder();
    std::vector<RegisterClient::Result> results;
    {
        Progress progress("reading", codes.size());
        const auto update = [&](size_t done) { progress.Update(done); };
        const uint32_t stationAddress = static_cast<uint32_t>(station);
        // Both ways of reading must give one result per code in the order of codes, because the
        // printers pair them by index.
        results = single ? client.ReadEach(stationAddress, DumpAddresses(), update)
                         : client.ReadBlocks(stationAddress, DumpBlocks(), update);
    }
    const int exitCode = json ? PrintDumpJson(entry.Data(), station, codes, results) : PrintDump(codes, results);
    // Said at the end, after the codes it explains.
    if (!client.TakesBlockReads(static_cast<uint32_t>(station))) CliOutput::Error(CliOutput::NoBlockReads(station));
    return exitCode;
}

// Needs a result for every code, as both lists are walked with the same index. A failed read does
// not end the loop, so each code gets its line.
int StationDatabase::PrintDump(const std::vector<const ParameterRecord*>& codes,
                               const std::vector<RegisterClient::Result>& results) const {
    for (size_t i = 0; i < codes.size(); ++i) {
        const ParameterRecord& record = *codes[i];
        const RegisterClient::Result& result = results[i];
        // Only an answer is a value; every other outcome is shown as why the code has none.
        if (result.outcome == RegisterClient::Outcome::Answered && !result.values.empty()) {
            CliOutput::Result(Line(record, result.values[0]));
        } else {
            CliOutput::Result(CliOutput::CodeLine(record, CliOutput::ReadFailure(result)));
        }
    }
    const int exitCode = StationTransfer::ExitCodeOf(results);
    if (exitCode == kExitLink) CliOutput::Error(CliOutput::LinkLost("the dump stopped"));
    return exitCode;
}
