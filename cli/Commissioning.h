#pragma once

#include <memory>

#include "cli/CliOptions.h"
#include "comm/LineIntegrity.h"
#include "layers/RegisterClient.h"
#include "cli/StationDatabase.h"

// What a commissioning command works with: the command line, the station's device database (null for
// scan, which needs none), the client on the open link and the link's integrity counters.
struct CommissioningRun {
    const CliOptions& options;
    const StationDatabase* database;
    RegisterClient& client;
    // The open link's count of what spoiled its exchanges; null when the caller has none.
    std::shared_ptr<const LineIntegrity> integrity;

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
