// Dumps every function code of the demo inverter over the serial link against the simulated drive
// (8N1, 2 ms turnaround) at four baud rates, one request per code and in blocks of consecutive codes,
// and reads the same registers in the same way with a libmodbus client in the same run. Prints each
// time against the wire's floor and against libmodbus; the CPU time per exchange of the threads that carry
// the exchanges (ours: the calling thread, the exchange thread and the link thread; libmodbus: the calling
// thread) while they exchange, and how often those threads were woken per exchange, since a wake-up is what
// that CPU time mostly pays for; and the CPU time of the whole road (this process less the simulated
// drive's thread, link set-up and teardown included) as a ratio.
//
// The CPU time per exchange is taken in a pass of its own, in which both clients keep the line open and
// take turns, a few exchanges each. On a virtual machine the time the host takes the processor away is
// counted to whichever thread was running, and how much it takes changes from one second to the next;
// turns a fraction of a second long meet the same machine, so their ratio is steady where whole runs
// seconds apart are not.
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
#include <optional>
#include <span>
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

// The CPU clock of any thread of this process by its kernel thread id, encoded as the kernel expects (a
// per-thread clock of scheduled run time), so that a turn is read with one call per thread.
clockid_t ThreadCpuClock(long threadId) {
    constexpr unsigned kPerThreadRunTime = 6;
    return static_cast<clockid_t>((~static_cast<unsigned>(threadId) << 3) | kPerThreadRunTime);
}

long long CpuNs(const std::vector<long>& threadIds) {
    long long total = 0;
    for (long id : threadIds) {
        timespec t{};
        clock_gettime(ThreadCpuClock(id), &t);
        total += static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
    }
    return total;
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
    explicit Carriers(std::vector<long> threadIds) : ids(std::move(threadIds)), before(Totals(ids)) {}
    ThreadTotals SinceStart() const {
        const ThreadTotals now = Totals(ids);
        return {now.runNs - before.runNs, now.slices - before.slices};
    }

private:
    std::vector<long> ids;
    ThreadTotals before;
};

using Block = RegisterClient::Block;
using Exchanges = std::span<const Block>;

// One request per code (blocks of one register) or one per block of consecutive codes.
std::vector<Block> DumpExchanges(const StationDatabase& database, bool single) {
    if (!single) return database.DumpBlocks();
    std::vector<Block> each;
    for (uint32_t address : database.DumpAddresses()) each.push_back({address, 1});
    return each;
}

// Our road to the drive: the link stack with the serial link open on the drive's line, and a client on
// it, as the command-line tool has them.
class OurLink {
public:
    OurLink(const DriveOnLine& line, int baud) {
        SerialPortMap::Instance().SetPortPath(kPort, line.Path());
        context.StartExchange();
        context.serialCard->SetPort(kPort);
        context.serialCard->SetBaudRate(baud);
        if (context.serialCard->Open()) {
            client.emplace(*context.exchangeThread, *context.requestQueue,
                           RegisterClient::LinkBehaviour{context.timing.communicationTimeout,
                                                         context.timing.resendCount, true});
        }
    }
    bool IsOpen() const { return client.has_value(); }
    // The calling thread, the exchange thread and the link thread.
    std::vector<long> CarryingThreads() const {
        return {CallingThreadId(), RunningThreadId(*context.exchangeThread),
                RunningThreadId(*context.serialCard->GetLink())};
    }
    // Reads the exchanges as the dump does (one code per request through ReadEach when single); returns
    // the registers not read.
    size_t Read(Exchanges exchanges, bool single) {
        const auto none = [](size_t) {};
        std::vector<RegisterClient::Result> results;
        if (single) {
            std::vector<uint32_t> addresses;
            for (const Block& block : exchanges) addresses.push_back(block.first);
            results = client->ReadEach(kStation, addresses, none);
        } else {
            results = client->ReadBlocks(kStation, {exchanges.begin(), exchanges.end()}, none);
        }
        size_t failed = 0;
        for (const auto& r : results) failed += r.outcome != RegisterClient::Outcome::Answered;
        return failed;
    }

private:
    LinkStack context;
    std::optional<RegisterClient> client;
};

// A libmodbus client connected to the drive's line for its lifetime.
class LibmodbusLink {
public:
    LibmodbusLink(const DriveOnLine& line, int baud)
        : ctx(modbus_new_rtu(line.Path().c_str(), baud, 'N', 8, 1)) {
        modbus_set_slave(ctx, kStation);
        open = modbus_connect(ctx) == 0;
    }
    ~LibmodbusLink() {
        if (open) modbus_close(ctx);
        modbus_free(ctx);
    }
    LibmodbusLink(const LibmodbusLink&) = delete;
    LibmodbusLink& operator=(const LibmodbusLink&) = delete;
    bool IsOpen() const { return open; }
    // Returns the registers not read.
    size_t Read(Exchanges exchanges) {
        uint16_t values[MessageRecord::kMaxRegisters];
        size_t failed = 0;
        for (const Block& block : exchanges) {
            if (modbus_read_registers(ctx, static_cast<int>(block.first), block.count, values) != block.count)
                failed += static_cast<size_t>(block.count);
        }
        return failed;
    }

private:
    modbus_t* ctx;
    bool open = false;
};

size_t Registers(Exchanges exchanges) {
    size_t registers = 0;
    for (const Block& block : exchanges) registers += static_cast<size_t>(block.count);
    return registers;
}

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
Run MeasureOurs(const DriveOnLine& line, int baud, Exchanges exchanges, bool single) {
    return Measure(line, [&](ThreadTotals& carried) {
        OurLink ours(line, baud);
        if (!ours.IsOpen()) return Registers(exchanges);
        const Carriers carriers(ours.CarryingThreads());
        const size_t failed = ours.Read(exchanges, single);
        carried = carriers.SinceStart();
        return failed;
    });
}

Run MeasureLibmodbus(const DriveOnLine& line, int baud, Exchanges exchanges) {
    return Measure(line, [&](ThreadTotals& carried) {
        LibmodbusLink theirs(line, baud);
        if (!theirs.IsOpen()) return Registers(exchanges);
        const Carriers carriers({CallingThreadId()});
        const size_t failed = theirs.Read(exchanges);
        carried = carriers.SinceStart();
        return failed;
    });
}

// CPU time per exchange, microseconds, turn by turn.
struct TurnsCpu {
    std::vector<double> ours;
    std::vector<double> theirs;
    size_t failed = 0;
};

// A turn spans three wake-ups of our calling thread, so every turn of ours carries its share of them.
constexpr size_t kTurnExchanges = 24;
// The turn-taking pass reads the blocks this many times over in a round, so that it has several turns.
constexpr int kBlockRepeats = 4;
constexpr int kTurnRounds = 3;

double CpuPerExchange(const std::vector<long>& threadIds, size_t exchanges,
                      const std::function<void()>& turn) {
    const long long before = CpuNs(threadIds);
    turn();
    return static_cast<double>(CpuNs(threadIds) - before) * 1e-3 / static_cast<double>(exchanges);
}

// Both clients open on the line at once; while one exchanges the other does not read it (our link reads
// only while it awaits an answer).
void MeasureCpuInTurns(const DriveOnLine& line, int baud, Exchanges dump, bool single, TurnsCpu& turns) {
    std::vector<Block> exchanges;
    for (int i = 0; i < (single ? 1 : kBlockRepeats); ++i)
        exchanges.insert(exchanges.end(), dump.begin(), dump.end());
    OurLink ours(line, baud);
    LibmodbusLink theirs(line, baud);
    if (!ours.IsOpen() || !theirs.IsOpen()) {
        turns.failed += Registers(exchanges);
        return;
    }
    const std::vector<long> ourThreads = ours.CarryingThreads();
    const std::vector<long> theirThreads{CallingThreadId()};
    for (size_t first = 0; first < exchanges.size(); first += kTurnExchanges) {
        const Exchanges turn =
            Exchanges(exchanges).subspan(first, std::min(kTurnExchanges, exchanges.size() - first));
        const auto oursTurn = [&] { turns.failed += ours.Read(turn, single); };
        const auto theirTurn = [&] { turns.failed += theirs.Read(turn); };
        // Who goes first changes every turn, so that neither always meets the line just after the other.
        const bool oursFirst = (first / kTurnExchanges) % 2 == 0;
        if (!oursFirst) turns.theirs.push_back(CpuPerExchange(theirThreads, turn.size(), theirTurn));
        turns.ours.push_back(CpuPerExchange(ourThreads, turn.size(), oursTurn));
        if (oursFirst) turns.theirs.push_back(CpuPerExchange(theirThreads, turn.size(), theirTurn));
    }
}

// Request, answer and two 3.5-character silences on the wire, plus the drive's turnaround, per request.
double FloorSeconds(int baud, Exchanges exchanges) {
    const double characterMs = 1000.0 * 10 / baud;  // 8N1
    double ms = 0;
    for (const Block& block : exchanges) ms += (8 + 5 + 2 * block.count + 7) * characterMs + kTurnaroundMs;
    return ms / 1000.0;
}
double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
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
double PairedRatio(const std::vector<Run>& ours, const std::vector<Run>& theirs, double Run::*figure) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
        ratios.push_back(ours[i].*figure / theirs[i].*figure);
    return Median(ratios);
}

// The median of ours ÷ theirs over turns taken side by side.
double PairedRatio(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) ratios.push_back(ours[i] / theirs[i]);
    return Median(ratios);
}
}  // namespace

// Usage: dump_bench [DATABASE] [ROUNDS] [BAUD ...]   (7 rounds and four baud rates unless told)
int main(int argc, char** argv) {
    const std::string databasePath =
        argc > 1 ? argv[1] : std::string(DRIVEDESK_BIN_DIR) + "/DataBase/DemoInverter.db";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    std::vector<int> bauds;
    for (int i = 3; i < argc; ++i) bauds.push_back(std::atoi(argv[i]));
    if (bauds.empty()) bauds = {9600, 19200, 38400, 115200};
    StationDatabase database;
    std::string error;
    if (!database.Load(databasePath, error)) {
        std::fprintf(stderr, "dump_bench: cannot use %s: %s\n", databasePath.c_str(), error.c_str());
        return 1;
    }
    std::printf("%zu codes, %zu blocks, %d rounds; times and wake-ups are medians over the rounds\n",
                database.DumpAddresses().size(), database.DumpBlocks().size(), rounds);
    std::printf("%-7s %-6s %8s %8s %9s %8s %8s | %9s %9s %7s %7s %9s %9s %6s\n", "baud", "mode", "ours s",
                "floor s", "ours/floor", "libmb s", "ours/lmb", "cpu us", "lmb cpu us", "cpu x", "run x",
                "wakes", "lmb wakes", "road x");
    for (int baud : bauds) {
        DriveOnLine line(databasePath, baud);
        for (bool single : {true, false}) {
            const std::vector<Block> dump = DumpExchanges(database, single);
            // Ours and libmodbus in turn, so a busy machine weighs on both alike.
            std::vector<Run> oursRuns, theirRuns;
            for (int round = 0; round < rounds; ++round) {
                oursRuns.push_back(MeasureOurs(line, baud, dump, single));
                theirRuns.push_back(MeasureLibmodbus(line, baud, dump));
            }
            TurnsCpu turns;
            for (int round = 0; round < kTurnRounds; ++round)
                MeasureCpuInTurns(line, baud, dump, single, turns);
            const Run ours = MedianRun(oursRuns);
            const Run theirs = MedianRun(theirRuns);
            const double exchanges = static_cast<double>(dump.size());
            const double floor = FloorSeconds(baud, dump);
            std::printf("%-7d %-6s %8.3f %8.3f %9.3f %8.3f %8.3f | %9.1f %9.1f %7.2f %7.2f %9.2f %9.2f %6.2f",
                        baud, single ? "single" : "block", ours.seconds, floor, ours.seconds / floor,
                        theirs.seconds, ours.seconds / theirs.seconds, Median(turns.ours),
                        Median(turns.theirs), PairedRatio(turns.ours, turns.theirs),
                        PairedRatio(oursRuns, theirRuns, &Run::exchangeCpuSeconds), ours.wakes / exchanges,
                        theirs.wakes / exchanges, PairedRatio(oursRuns, theirRuns, &Run::processCpuSeconds));
            const size_t failed = std::max(ours.failed, theirs.failed) + turns.failed;
            if (failed != 0)
                std::printf("  failed %zu / %zu / %zu", ours.failed, theirs.failed, turns.failed);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    std::printf(
        "cpu us: per exchange, of the threads carrying the exchanges while they exchange, median of turns "
        "of %zu exchanges taken side by side; cpu x: median of those turns' ours / libmodbus; run x: the "
        "same "
        "over whole runs, the median of the rounds'; road x: as run x for the whole process less the "
        "simulated drive, link opened and closed included\n",
        kTurnExchanges);
    return 0;
}
