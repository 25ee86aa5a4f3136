/*
 * Picks the function that runs a commissioning command by comparing its name with six fixed words;
 * any other name ends as a usage error.
 */
#include "cli/Commissioning.h"

#include "cli/ExitCodes.h"

int RunCommissioningCommand(const CommissioningRun& run) {
    const std::string& command = run.options.command;
    if (command == "backup") return RunBackup(run);
    if (command == "restore") return RunRestore(run);
    if (command == "diff") return RunDiff(run);
    if (command == "copy") return RunCopy(run);
    if (command == "scan") return RunScan(run);
    if (command == "report") return RunReport(run);
    return kExitUsage;
}
