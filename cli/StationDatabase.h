#pragma once

#include <string>
#include <vector>

#include "layers/RegisterClient.h"
#include "devicedata/StationEntry.h"
#include "devicedata/ValueFormat.h"

// What the command-line tool does with a station's device database: name registers by function code,
// show values in their display form, list the groups and read every function code.
class StationDatabase {
public:
    // Loads the database; false with error filled when it cannot be used.
    bool Load(const std::string& path, std::string& error);

    // The function code named by text ("F01.02"), or null.
    const ParameterRecord* Find(const std::string& functionCode) const;
    // "F01.02  <name>  <display value>"
    std::string Line(const ParameterRecord& record, int32_t raw) const;
    // The raw value to write for a value typed in display form, or the reason it is refused.
    WriteValue ValueFor(const ParameterRecord& record, const std::string& text) const;

    // One line per group: code, name and number of function codes.
    void PrintGroups() const;
    // Reads every function code in group order (a code listed in several groups once), with progress on
    // stderr: consecutive registers of a group in one request, or with single one request each; what is
    // shown is the same either way. Returns 0 when all answered, else the exit code that says most
    // (StationTransfer::ExitCodeOf). json: one JSON object with every code's value or failure instead of one line per code. A
    // station found not to answer block reads is named at the end, with the option that avoids them.
    int Dump(RegisterClient& client, int station, bool json = false, bool single = false) const;
    // The registers a dump reads, in its order, and the blocks it reads them in.
    std::vector<uint32_t> DumpAddresses() const;
    std::vector<RegisterClient::Block> DumpBlocks() const;

    // Every function code once, in group order (a code listed in several groups at its first place).
    std::vector<const ParameterRecord*> FunctionCodesInGroupOrder() const;
    const DeviceData& Data() const { return entry.Data(); }

private:
    // One line per code, its value or why it has none; returns the reads' exit code.
    int PrintDump(const std::vector<const ParameterRecord*>& codes,
                  const std::vector<RegisterClient::Result>& results) const;
    // The function codes of each group, each code only in the first group that lists it.
    std::vector<std::vector<const ParameterRecord*>> FunctionCodesByGroup() const;

    StationEntry entry;
};
