// Dumps every function code of the demo inverter over the serial link against the simulated drive
// (8N1, 2 ms turnaround) at four baud rates, one request per code and in blocks of consecutive codes,
// and reads the same registers in the same way with a libmodbus client in the same run. Prints each
// time against the wire's floor and against libmodbus, and the CPU time per exchange of both (the
// simulated drive's own thread is not counted), and how often the threads that carry an exchange were
// woken per exchange (ours: the calling thread, the exchange thread and the link thread; libmodbus: the
// calling thread), since a wake-up is what CPU time per exchange mostly pays for.
#include <modbus.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "bench/ServedDrive.h"
#include "cli/StationDatabase.h"
#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "layers/RegisterClient.h"
#include "platform/SerialPortMap.h"

namespace {
constexpr int kPort = 8;
constexpr int kStation = ServedDrive::kStation;
constexpr int kTurnaroundMs = 2;

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The simulated drive on a pseudo-terminal, served on its own thread whose CPU time is kept apart.
class DriveOnLine {
public:
    DriveOnLine(const std::string& database, int baud)
        : served(ServedDrive::DatabaseRegisters(database), baud, kTurnaroundMs) {
        pthread_getcpuclockid(served.ServingThread().native_handle(), &servingClock);
    }
    const std::string& Path() const { return served.Path(); }
    double ServingCpu() const { return CpuSeconds(servingClock); }

private:
    ServedDrive served;
    clockid_t servingClock{};
};

// How many times the kernel has put these threads on a processor (each time after a wait, or after being
// preempted), from their scheduler statistics.
long long TimesRun(std::initializer_list<long> threadIds) {
    long long total = 0;
    for (long id : threadIds) {
        std::ifstream stats("/proc/self/task/" + std::to_string(id) + "/schedstat");
        long long runNs = 0, waitNs = 0, slices = 0;
        if (stats >> runNs >> waitNs >> slices) total += slices;
    }
    return total;
}

// A worker's id is set by the worker itself once it runs.
long RunningThreadId(const Thread& worker) {
    while (worker.GetThreadId() == 0) std::this_thread::yield();
    return static_cast<long>(worker.GetThreadId());
}

long CallingThreadId() {
    return static_cast<long>(::syscall(SYS_gettid));
}

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;  // this process less the simulated drive's thread
    double wakes = 0;       // of the threads carrying the exchanges, while they ran
    size_t failed = 0;
};

// body returns the failed reads and sets wakes.
Run Measure(const DriveOnLine& line, const std::function<size_t(double& wakes)>& body) {
    const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - line.ServingCpu();
    const auto start = std::chrono::steady_clock::now();
    Run run;
    run.failed = body(run.wakes);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - line.ServingCpu() - cpu0;
    return run;
}

// Ours: the whole road the command-line tool takes, link opened and closed inside the measurement.
Run MeasureOurs(const DriveOnLine& line, int baud, const StationDatabase& database, bool single) {
    SerialPortMap::Instance().SetPortPath(kPort, line.Path());
    return Measure(line, [&](double& wakes) {
        LinkStack context;
        context.StartExchange();
        context.serialCard->SetPort(kPort);
        context.serialCard->SetBaudRate(baud);
        if (!context.serialCard->Open()) return database.DumpAddresses().size();
        RegisterClient client(*context.exchangeThread, *context.requestQueue,
                              {context.timing.communicationTimeout, context.timing.resendCount, true});
        const auto none = [](size_t) {};
        const std::initializer_list<long> carriers{CallingThreadId(),
                                                   RunningThreadId(*context.exchangeThread),
                                                   RunningThreadId(*context.serialCard->GetLink())};
        const long long before = TimesRun(carriers);
        const auto results = single ? client.ReadEach(kStation, database.DumpAddresses(), none)
                                    : client.ReadBlocks(kStation, database.DumpBlocks(), none);
        wakes = static_cast<double>(TimesRun(carriers) - before);
        size_t failed = 0;
        for (const auto& r : results) failed += r.outcome != RegisterClient::Outcome::Answered;
        return failed;
    });
}

Run MeasureLibmodbus(const DriveOnLine& line, int baud, const StationDatabase& database, bool single) {
    return Measure(line, [&](double& wakes) {
        modbus_t* ctx = modbus_new_rtu(line.Path().c_str(), baud, 'N', 8, 1);
        modbus_set_slave(ctx, kStation);
        size_t failed = 0;
        if (modbus_connect(ctx) != 0) {
            failed = database.DumpAddresses().size();
        } else {
            uint16_t values[MessageRecord::kMaxRegisters];
            const std::initializer_list<long> carriers{CallingThreadId()};
            const long long before = TimesRun(carriers);
            if (single) {
                for (uint32_t address : database.DumpAddresses())
                    failed += modbus_read_registers(ctx, static_cast<int>(address), 1, values) != 1;
            } else {
                for (const auto& block : database.DumpBlocks()) {
                    if (modbus_read_registers(ctx, static_cast<int>(block.first), block.count, values) !=
                        block.count)
                        failed += static_cast<size_t>(block.count);
                }
            }
            wakes = static_cast<double>(TimesRun(carriers) - before);
            modbus_close(ctx);
        }
        modbus_free(ctx);
        return failed;
    });
}

// Request, answer and two 3.5-character silences on the wire, plus the drive's turnaround, per request.
double FloorSeconds(int baud, const StationDatabase& database, bool single) {
    const double characterMs = 1000.0 * 10 / baud;  // 8N1
    double ms = 0;
    const auto exchange = [&](int registers) {
        ms += (8 + 5 + 2 * registers + 7) * characterMs + kTurnaroundMs;
    };
    if (single) {
        for (size_t i = 0; i < database.DumpAddresses().size(); ++i) exchange(1);
    } else {
        for (const auto& block : database.DumpBlocks()) exchange(block.count);
    }
    return ms / 1000.0;
}
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Run MedianRun(const std::vector<Run>& runs) {
    std::vector<double> seconds, cpu, wakes;
    Run median;
    for (const Run& run : runs) {
        seconds.push_back(run.seconds);
        cpu.push_back(run.cpuSeconds);
        wakes.push_back(run.wakes);
        median.failed = std::max(median.failed, run.failed);
    }
    median.seconds = Median(seconds);
    median.cpuSeconds = Median(cpu);
    median.wakes = Median(wakes);
    return median;
}
}  // namespace

// Usage: dump_bench [DATABASE] [ROUNDS]
int main(int argc, char** argv) {
    const std::string databasePath =
        argc > 1 ? argv[1] : std::string(DRIVEDESK_BIN_DIR) + "/DataBase/DemoInverter.db";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    StationDatabase database;
    std::string error;
    if (!database.Load(databasePath, error)) {
        std::fprintf(stderr, "dump_bench: cannot use %s: %s\n", databasePath.c_str(), error.c_str());
        return 1;
    }
    std::printf("%zu codes, %zu blocks\n", database.DumpAddresses().size(), database.DumpBlocks().size());
    std::printf("%-7s %-6s %8s %8s %9s %8s %8s %11s %11s %7s %11s %10s\n", "baud", "mode", "ours s",
                "floor s", "ours/floor", "libmb s", "ours/lmb", "cpu/xchg us", "lmb cpu us", "cpu x",
                "wakes/xchg", "lmb wakes");
    for (int baud : {9600, 19200, 38400, 115200}) {
        DriveOnLine line(databasePath, baud);
        for (bool single : {true, false}) {
            // Ours and libmodbus in turn, each figure the median over the rounds, so a busy machine
            // weighs on both alike.
            std::vector<Run> oursRuns, theirRuns;
            for (int round = 0; round < rounds; ++round) {
                oursRuns.push_back(MeasureOurs(line, baud, database, single));
                theirRuns.push_back(MeasureLibmodbus(line, baud, database, single));
            }
            const Run ours = MedianRun(oursRuns);
            const Run theirs = MedianRun(theirRuns);
            const double exchanges =
                static_cast<double>(single ? database.DumpAddresses().size() : database.DumpBlocks().size());
            const double floor = FloorSeconds(baud, database, single);
            std::printf("%-7d %-6s %8.3f %8.3f %9.3f %8.3f %8.3f %11.1f %11.1f %7.2f %11.2f %10.2f", baud,
                        single ? "single" : "block", ours.seconds, floor, ours.seconds / floor,
                        theirs.seconds, ours.seconds / theirs.seconds, 1e6 * ours.cpuSeconds / exchanges,
                        1e6 * theirs.cpuSeconds / exchanges, ours.cpuSeconds / theirs.cpuSeconds,
                        ours.wakes / exchanges, theirs.wakes / exchanges);
            if (ours.failed != 0 || theirs.failed != 0)
                std::printf("  failed %zu / %zu", ours.failed, theirs.failed);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
