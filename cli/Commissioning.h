#pragma once

#include "cli/CliOptions.h"
#include "layers/RegisterClient.h"
#include "cli/StationDatabase.h"

// What a commissioning command works with: the command line, the station's device database (null for
// scan, which needs none) and the client on the open link.
struct CommissioningRun {
    const CliOptions& options;
    const StationDatabase* database;
    RegisterClient& client;

    bool Json() const { return options.format == "json"; }
};

// Runs backup, restore, diff, copy, scan or report; returns the exit code.
int RunCommissioningCommand(const CommissioningRun& run);

int RunBackup(const CommissioningRun& run);
int RunRestore(const CommissioningRun& run);
int RunDiff(const CommissioningRun& run);
int RunCopy(const CommissioningRun& run);
int RunScan(const CommissioningRun& run);
int RunReport(const CommissioningRun& run);
