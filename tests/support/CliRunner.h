#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

// drivedesk-cli and drivedesk-sim run as the user runs them.
namespace cli_runner {
inline const std::string kBin = DRIVEDESK_BIN_DIR;

struct CliRun {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs drivedesk-cli with input on its standard input, which is then closed.
inline CliRun RunCli(const std::vector<std::string>& arguments, const std::string& input = "") {
    std::vector<std::string> argv{kBin + "/drivedesk-cli"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess cli(argv);
    cli.WriteInput(input);
    cli.CloseInput();
    const int code = cli.Wait();
    return {code, cli.RestOfOutput(), cli.Errors()};
}

// drivedesk-sim on a pseudo-terminal, "--serial" or "--slcan"; the path is on its first line.
class Simulator {
public:
    Simulator(const std::string& link, std::vector<std::string> extra) {
        std::vector<std::string> argv{kBin + "/drivedesk-sim", link};
        argv.insert(argv.end(), extra.begin(), extra.end());
        process = std::make_unique<ChildProcess>(argv);
        const std::string first = process->ReadLine();
        const std::string kind = link.substr(2) + " ";
        if (first.rfind(kind, 0) == 0) path = first.substr(kind.size());
    }
    ~Simulator() {
        process->CloseInput();
        process->Wait();
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Ends the simulator and returns what it logged.
    std::string Finish() {
        process->CloseInput();
        const std::string log = process->Errors();
        exitCode = process->Wait();
        return log;
    }

    std::unique_ptr<ChildProcess> process;
    std::string path;
    int exitCode = -1;
};
}  // namespace cli_runner
