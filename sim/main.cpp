// drivedesk-sim: a simulated drive on a pseudo-terminal. Prints "serial <pty path>" first, then serves
// until its standard input closes or it gets SIGTERM. SIGUSR1 silences every station (requests are
// still read, and dropped), SIGUSR2 makes them answer again; each switch is confirmed on standard output.
// With --stats-every it also prints "stats answers N corrupted M" that often and once more at the end.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/PseudoTerminal.h"
#include "protocol/ModbusRtu.h"
#include "sim/RegisterMapFactory.h"
#include "sim/SerialServer.h"
#include "sim/SimOptions.h"
#include "sim/SlcanServer.h"

namespace {
int signalPipe[2] = {-1, -1};

// The signal handler only writes the signal's number to the pipe; the main thread acts on it.
void OnSignal(int number) {
    const char byte = static_cast<char>(number);
    [[maybe_unused]] auto written = write(signalPipe[1], &byte, 1);
}

// Switches the drive's silence at run time, as a drive that is switched off and on again, and says so
// on standard output ("silent", "answering") once it has taken effect.
void SetSilent(SimulatedDrive& drive, bool silent) {
    SimFaults faults = drive.Faults();
    faults.silent = silent;
    drive.SetFaults(faults);
    std::printf("%s\n", silent ? "silent" : "answering");
    std::fflush(stdout);
}

// The answers given so far, for long runs that watch the simulator from outside.
void PrintCounts(const SimulatedDrive& drive) {
    const SimulatedDrive::AnswerCounts counts = drive.Counts();
    std::printf("stats answers %llu corrupted %llu\n", static_cast<unsigned long long>(counts.answers),
                static_cast<unsigned long long>(counts.corrupted));
    std::fflush(stdout);
}

// Blocks until standard input reaches its end or a termination signal arrives; meanwhile the silence
// switches take effect, and the counts are printed every statsEverySeconds (0: never).
void WaitForEnd(SimulatedDrive& drive, int statsEverySeconds) {
    using Clock = std::chrono::steady_clock;
    const auto statsPeriod = std::chrono::seconds(statsEverySeconds);
    Clock::time_point nextStats = Clock::now() + statsPeriod;
    for (;;) {
        int waitMs = -1;
        if (statsEverySeconds > 0) {
            if (Clock::now() >= nextStats) {
                PrintCounts(drive);
                nextStats += statsPeriod;
            }
            waitMs = std::max(
                0, static_cast<int>(
                       std::chrono::ceil<std::chrono::milliseconds>(nextStats - Clock::now()).count()));
        }
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
        if (poll(fds, 2, waitMs) <= 0) continue;
        if (fds[1].revents & POLLIN) {
            char number = 0;
            if (read(signalPipe[0], &number, 1) != 1) return;
            if (number == SIGUSR1 || number == SIGUSR2) {
                SetSilent(drive, number == SIGUSR1);
                continue;
            }
            return;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[256];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) return;
        }
    }
}

void LogFrame(const char* direction, const std::vector<uint8_t>& frame) {
    std::fprintf(stderr, "%s", direction);
    for (uint8_t b : frame) std::fprintf(stderr, " %02X", b);
    std::fprintf(stderr, "\n");
}

// Logs frames with a valid check word byte by byte; other input (noise) only as a count at most once a
// second, so a noisy line cannot keep the server busy writing the log.
class FrameLog {
public:
    void Frame(const std::vector<uint8_t>& request, const std::vector<uint8_t>& answer) {
        if (!ModbusRtu::HasValidCrc(request.data(), request.size())) {
            noise += request.size();
            if (Clock::now() - lastCount >= std::chrono::seconds(1)) FlushCount();
            return;
        }
        FlushCount();
        LogFrame("rx", request);
        if (!answer.empty()) LogFrame("tx", answer);
    }
    void FlushCount() {
        if (noise > 0) std::fprintf(stderr, "rx %zu bytes of noise\n", noise);
        noise = 0;
        lastCount = Clock::now();
    }

private:
    using Clock = std::chrono::steady_clock;
    size_t noise = 0;
    Clock::time_point lastCount = Clock::now();
};
}  // namespace

int main(int argc, char** argv) {
    SimOptions options;
    std::string error;
    if (!options.Parse(argc, argv, error) || !(options.serial || options.slcan)) {
        std::fprintf(stderr, "%s\n%s\n", error.empty() ? "choose a link, e.g. --serial" : error.c_str(),
                     SimOptions::Usage());
        return 2;
    }
    // Each station is a drive of its own; the database is checked once before any is made.
    const auto makeRegisters = [&options] {
        std::string ignored;
        std::unique_ptr<RegisterMap> registers =
            MakeRegisterMap(options.database, ignored, static_cast<uint16_t>(options.lowestValue),
                            static_cast<uint16_t>(options.highestValue));
        if (options.faultCode != 0) registers->RaiseFault(static_cast<uint16_t>(options.faultCode));
        for (const auto& [address, value] : options.presets) registers->Preset(address, value);
        return registers;
    };
    if (!MakeRegisterMap(options.database, error)) {
        std::fprintf(stderr, "drivedesk-sim: %s\n", error.c_str());
        return 1;
    }
    SimulatedDrive drive(options.stations, makeRegisters);
    drive.SetFaults(options.faults);

    if (pipe(signalPipe) != 0) return 1;
    signal(SIGTERM, OnSignal);
    signal(SIGINT, OnSignal);
    signal(SIGUSR1, OnSignal);
    signal(SIGUSR2, OnSignal);
    signal(SIGPIPE, SIG_IGN);

    PseudoTerminal pty;
    if (!pty.IsValid()) {
        std::fprintf(stderr, "drivedesk-sim: %s\n", pty.Error().c_str());
        return 1;
    }
    if (options.slcan) {
        SlcanServer slcan(pty.MasterFd(), drive);
        std::printf("slcan %s\n", pty.SlavePath().c_str());
        std::fflush(stdout);
        std::thread serving([&] { slcan.Serve(); });
        WaitForEnd(drive, options.statsEverySeconds);
        slcan.Stop();
        serving.join();
        if (options.statsEverySeconds > 0) PrintCounts(drive);
        return 0;
    }
    SerialServer server(pty.MasterFd(), drive, {options.line, options.turnaroundMs});
    FrameLog log;
    if (options.verbose) {
        server.SetFrameObserver([&log](const std::vector<uint8_t>& request,
                                       const std::vector<uint8_t>& answer) { log.Frame(request, answer); });
    }
    std::printf("serial %s\n", pty.SlavePath().c_str());
    std::fflush(stdout);

    std::thread serving([&] { server.Serve(); });
    WaitForEnd(drive, options.statsEverySeconds);
    server.Stop();
    serving.join();
    log.FlushCount();
    if (options.statsEverySeconds > 0) PrintCounts(drive);
    return 0;
}
