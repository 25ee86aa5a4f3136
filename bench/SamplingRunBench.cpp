// Duration of one sampling run (157 exchanges: six settings writes, 25 blocks of a block request, a
// ready poll and four ten-register window reads, and the final write) through the application's road:
// the monitor layer puts each request on the command queue, the exchange thread and the serial link
// carry it to the simulated demo inverter, the answer comes back through the exchange thread. Printed
// next to the wire-time floor of the same exchanges (request and answer bytes, two 3.5-character
// silences and the drive's turnaround each) at 9600, 19200 and 115200 baud.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "bench/ServedDrive.h"
#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "devicedata/DataBaseFolder.h"
#include "layers/MonitorCommands.h"
#include "layers/MonitorGroups.h"
#include "layers/MonitorLayerThread.h"
#include "layers/MonitorViewSink.h"
#include "layers/SamplingContext.h"
#include "platform/SerialLine.h"

namespace {

constexpr int kPort = 4;
constexpr int kTurnaroundMs = 2;

// Bytes on the wire of the run's exchanges: writes are echoed (8 + 8), the ready poll answers one
// register (8 + 7), a window read answers ten (8 + 25).
struct ExchangeKind {
    int count;
    int requestBytes;
    int answerBytes;
};
constexpr ExchangeKind kRun[] = {{6 + 25 + 1, 8, 8}, {25, 8, 7}, {100, 8, 25}};

int RunExchanges() {
    int total = 0;
    for (const auto& kind : kRun) total += kind.count;
    return total;
}

double WireFloorMs(int baud) {
    SerialLineSettings line;
    line.baudRate = baud;
    const double characterMs = 1000.0 * BitsPerCharacter(line) / baud;
    double total = 0;
    for (const auto& kind : kRun) {
        total +=
            kind.count * ((kind.requestBytes + kind.answerBytes + 2 * 3.5) * characterMs + kTurnaroundMs);
    }
    return total;
}

class FinishFlag : public MonitorViewSink {
public:
    void ShowStateBit(int, int, bool) override {}
    void ShowValue(int, int, uint16_t) override {}
    void SamplingBlockDone(int) override {}
    void SamplingFinished(const SamplingSamples&) override { finished = true; }
    void SamplingEnded() override {}
    std::atomic<bool> finished{false};
};

struct Measurement {
    double runMs;
    int framesSeen;
    bool completed;
};

Measurement Measure(int baud, const std::string& dataBase) {
    ServedDrive drive(ServedDrive::DatabaseRegisters(dataBase), baud, kTurnaroundMs);
    drive.MapToPort(kPort);

    LinkStack comm;
    comm.StartExchange();
    MonitorGroups groups(comm.monitorLock);
    SamplingContext sampling;
    FinishFlag sink;
    std::atomic<bool> pageShown{false};
    MonitorLayerThread layer({comm.Parts(), groups, sampling, sink, pageShown});
    comm.exchangeThread->Attach(&layer);
    comm.serialCard->SetPort(kPort);
    comm.serialCard->SetBaudRate(baud);
    if (!comm.serialCard->Open()) {
        std::printf("serial link did not open: %s\n", comm.serialCard->OpenFailure().c_str());
        comm.exchangeThread->Detach(&layer);
        return {0, 0, false};
    }
    layer.Start();

    MonitorCommands commands(comm.Parts(), sampling);
    MonitorCommands::SamplingSettings settings;
    settings.rate = 100;
    settings.sampleCount = 250;
    settings.channels12 = {{1, 2}};
    settings.channels34 = {{3, 4}};
    const auto start = std::chrono::steady_clock::now();
    commands.StartSample(settings, 1);
    const auto limit = start + std::chrono::seconds(120);
    while (!sink.finished && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double runMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const bool completed = sink.finished;
    // The final write is not awaited by the run; let its frame arrive before counting.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int frames = drive.RequestsReceived();

    layer.Stop();
    comm.exchangeThread->Detach(&layer);
    comm.StopLinks();
    return {runMs, frames, completed};
}

}  // namespace

int main() {
    const std::string dataBase = (DataBaseFolder() / "DemoInverter.db").string();
    std::printf("sampling run of %d exchanges\n", RunExchanges());
    std::printf("%-8s %10s %14s %8s %8s\n", "baud", "run ms", "wire floor ms", "ratio", "frames");
    for (int baud : {9600, 19200, 115200}) {
        const Measurement m = Measure(baud, dataBase);
        const double floorMs = WireFloorMs(baud);
        std::printf("%-8d %10.1f %14.1f %8.2f %8d%s\n", baud, m.runMs, floorMs, m.runMs / floorMs,
                    m.framesSeen, m.completed ? "" : "  (run did not complete)");
    }
    return 0;
}
