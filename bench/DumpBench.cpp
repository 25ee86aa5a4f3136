// Dumps every function code of the demo inverter over the serial link against the simulated drive
// (8N1, 2 ms turnaround) at four baud rates, one request per code and in blocks of consecutive codes,
// and reads the same registers in the same way with a libmodbus client in the same run. Prints each
// time against the wire's floor and against libmodbus; the CPU time per exchange of the threads that carry
// the exchanges (ours: the calling thread, the exchange thread and the link thread; libmodbus: the calling
// thread) while they exchange, and how often those threads were woken per exchange, since a wake-up is what
// that CPU time mostly pays for; and the CPU time of the whole road (this process less the simulated
// drive's thread, link set-up and teardown included) as a ratio.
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

// What the scheduler has counted for these threads: the time they ran and how many times it put them on a
// processor (each time after a wait, or after being preempted).
struct ThreadTotals {
    long long runNs = 0;
    long long slices = 0;
};

ThreadTotals Totals(const std::vector<long>& threadIds) {
    ThreadTotals total;
    for (long id : threadIds) {
        std::ifstream stats("/proc/self/task/" + std::to_string(id) + "/schedstat");
        long long runNs = 0, waitNs = 0, slices = 0;
        if (stats >> runNs >> waitNs >> slices) {
            total.runNs += runNs;
            total.slices += slices;
        }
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

// The threads that carry the exchanges, counted from just before the first request to just after the last
// answer.
class Carriers {
public:
    explicit Carriers(std::initializer_list<long> threadIds) : ids(threadIds), before(Totals(ids)) {}
    ThreadTotals SinceStart() const {
        const ThreadTotals now = Totals(ids);
        return {now.runNs - before.runNs, now.slices - before.slices};
    }

private:
    std::vector<long> ids;
    ThreadTotals before;
};

struct Run {
    double seconds = 0;
    double processCpuSeconds = 0;   // this process less the simulated drive's thread, link set-up included
    double exchangeCpuSeconds = 0;  // of the threads carrying the exchanges, while they ran
    double wakes = 0;               // of the same threads over the same span
    size_t failed = 0;
};

// body returns the failed reads and sets what its carriers counted.
Run Measure(const DriveOnLine& line, const std::function<size_t(ThreadTotals& carried)>& body) {
    const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - line.ServingCpu();
    const auto start = std::chrono::steady_clock::now();
    Run run;
    ThreadTotals carried;
    run.failed = body(carried);
    run.exchangeCpuSeconds = static_cast<double>(carried.runNs) * 1e-9;
    run.wakes = static_cast<double>(carried.slices);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.processCpuSeconds = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - line.ServingCpu() - cpu0;
    return run;
}

// Ours: the whole road the command-line tool takes, link opened and closed inside the measurement.
Run MeasureOurs(const DriveOnLine& line, int baud, const StationDatabase& database, bool single) {
    SerialPortMap::Instance().SetPortPath(kPort, line.Path());
    return Measure(line, [&](ThreadTotals& carried) {
        LinkStack context;
        context.StartExchange();
        context.serialCard->SetPort(kPort);
        context.serialCard->SetBaudRate(baud);
        if (!context.serialCard->Open()) return database.DumpAddresses().size();
        RegisterClient client(*context.exchangeThread, *context.requestQueue,
                              {context.timing.communicationTimeout, context.timing.resendCount, true});
        const auto none = [](size_t) {};
        const Carriers carriers{CallingThreadId(), RunningThreadId(*context.exchangeThread),
                                RunningThreadId(*context.serialCard->GetLink())};
        const auto results = single ? client.ReadEach(kStation, database.DumpAddresses(), none)
                                    : client.ReadBlocks(kStation, database.DumpBlocks(), none);
        carried = carriers.SinceStart();
        size_t failed = 0;
        for (const auto& r : results) failed += r.outcome != RegisterClient::Outcome::Answered;
        return failed;
    });
}

Run MeasureLibmodbus(const DriveOnLine& line, int baud, const StationDatabase& database, bool single) {
    return Measure(line, [&](ThreadTotals& carried) {
        modbus_t* ctx = modbus_new_rtu(line.Path().c_str(), baud, 'N', 8, 1);
        modbus_set_slave(ctx, kStation);
        size_t failed = 0;
        if (modbus_connect(ctx) != 0) {
            failed = database.DumpAddresses().size();
        } else {
            uint16_t values[MessageRecord::kMaxRegisters];
            const Carriers carriers{CallingThreadId()};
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
            carried = carriers.SinceStart();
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
    std::vector<double> seconds, processCpu, exchangeCpu, wakes;
    Run median;
    for (const Run& run : runs) {
        seconds.push_back(run.seconds);
        processCpu.push_back(run.processCpuSeconds);
        exchangeCpu.push_back(run.exchangeCpuSeconds);
        wakes.push_back(run.wakes);
        median.failed = std::max(median.failed, run.failed);
    }
    median.seconds = Median(seconds);
    median.processCpuSeconds = Median(processCpu);
    median.exchangeCpuSeconds = Median(exchangeCpu);
    median.wakes = Median(wakes);
    return median;
}
// The median of ours ÷ theirs taken round by round: each pair ran back to back, so what disturbed the
// machine in that moment weighs on both sides of its ratio.
// The least of a figure over the rounds: what the work costs when nothing else on the machine got in its
// way. On a virtual machine the time the host takes the processor away is counted to whichever thread
// was running, so single rounds carry arbitrary extra CPU time.
double Least(const std::vector<Run>& runs, double Run::*figure) {
    double least = runs.front().*figure;
    for (const Run& run : runs) least = std::min(least, run.*figure);
    return least;
}

double PairedRatio(const std::vector<Run>& ours, const std::vector<Run>& theirs, double Run::*figure) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
        ratios.push_back(ours[i].*figure / theirs[i].*figure);
    return Median(ratios);
}
}  // namespace

// Usage: dump_bench [DATABASE] [ROUNDS]   (7 rounds unless told)
int main(int argc, char** argv) {
    const std::string databasePath =
        argc > 1 ? argv[1] : std::string(DRIVEDESK_BIN_DIR) + "/DataBase/DemoInverter.db";
    // CPU time on a virtual machine varies from run to run far more than elapsed time does: one round
    // alone says little of it.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    StationDatabase database;
    std::string error;
    if (!database.Load(databasePath, error)) {
        std::fprintf(stderr, "dump_bench: cannot use %s: %s\n", databasePath.c_str(), error.c_str());
        return 1;
    }
    std::printf("%zu codes, %zu blocks, %d rounds; times and wake-ups are medians over the rounds\n",
                database.DumpAddresses().size(), database.DumpBlocks().size(), rounds);
    std::printf("%-7s %-6s %8s %8s %9s %8s %8s | %9s %9s %7s %7s %9s %9s %6s\n", "baud", "mode", "ours s",
                "floor s", "ours/floor", "libmb s", "ours/lmb", "cpu us", "lmb cpu us", "cpu x", "least x",
                "wakes", "lmb wakes", "road x");
    for (int baud : {9600, 19200, 38400, 115200}) {
        DriveOnLine line(databasePath, baud);
        for (bool single : {true, false}) {
            // Ours and libmodbus in turn, so a busy machine weighs on both alike.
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
            std::printf(
                "%-7d %-6s %8.3f %8.3f %9.3f %8.3f %8.3f | %9.1f %9.1f %7.2f %7.2f %9.2f %9.2f %6.2f", baud,
                single ? "single" : "block", ours.seconds, floor, ours.seconds / floor, theirs.seconds,
                ours.seconds / theirs.seconds, 1e6 * ours.exchangeCpuSeconds / exchanges,
                1e6 * theirs.exchangeCpuSeconds / exchanges,
                PairedRatio(oursRuns, theirRuns, &Run::exchangeCpuSeconds),
                Least(oursRuns, &Run::exchangeCpuSeconds) / Least(theirRuns, &Run::exchangeCpuSeconds),
                ours.wakes / exchanges, theirs.wakes / exchanges,
                PairedRatio(oursRuns, theirRuns, &Run::processCpuSeconds));
            if (ours.failed != 0 || theirs.failed != 0)
                std::printf("  failed %zu / %zu", ours.failed, theirs.failed);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    std::printf(
        "cpu us: per exchange, of the threads carrying the exchanges while they exchange (median); "
        "cpu x: median of the rounds' ours / libmodbus; least x: least of ours / least of libmodbus; "
        "road x: the same as cpu x for the whole process less the simulated drive, link opened and "
        "closed included\n");
    return 0;
}
