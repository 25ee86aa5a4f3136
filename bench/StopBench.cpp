// How long stopping an idle worker takes: the serial link thread (closing the link on a pseudo-terminal)
// and the exchange thread, each caught in the middle of its cycle's wait. Prints the median and the
// largest of many rounds in microseconds.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "platform/PseudoTerminal.h"
#include "platform/SerialPortMap.h"

namespace {
constexpr int kPort = 8;

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Lets the workers reach their wait; a stop measured right after a start would also time the start.
void LetWorkersSettleIntoTheirWait(const LinkStack& context) {
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (!context.exchangeThread->IsWaiting() && Clock::now() < deadline) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // half a cycle: the stop lands mid-wait
}

void Print(const char* what, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    std::printf("%-28s median %8.1f us   max %8.1f us   (%zu rounds)\n", what, samples[samples.size() / 2],
                samples.back(), samples.size());
}
}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
    PseudoTerminal pty;
    if (!pty.IsValid()) {
        std::fprintf(stderr, "stop_bench: no pseudo-terminal\n");
        return 1;
    }
    SerialPortMap::Instance().SetPortPath(kPort, pty.SlavePath());
    std::vector<double> linkStop;
    std::vector<double> exchangeStop;
    for (int i = 0; i < rounds; ++i) {
        LinkStack context;
        context.StartExchange();
        context.serialCard->SetPort(kPort);
        if (!context.serialCard->Open()) {
            std::fprintf(stderr, "stop_bench: cannot open %s\n", pty.SlavePath().c_str());
            return 1;
        }
        LetWorkersSettleIntoTheirWait(context);
        auto start = Clock::now();
        context.serialCard->Close();
        linkStop.push_back(MicrosecondsSince(start));

        LetWorkersSettleIntoTheirWait(context);
        start = Clock::now();
        context.exchangeThread->Quit();
        context.exchangeThread->Stop();
        exchangeStop.push_back(MicrosecondsSince(start));
    }
    Print("serial link close + stop", linkStop);
    Print("exchange thread quit + stop", exchangeStop);
    return 0;
}
