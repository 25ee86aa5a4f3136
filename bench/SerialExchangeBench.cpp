// Exchanges per second over the serial link against the simulated drive, next to what the wire itself
// allows for the same exchange (request 8 bytes, reply 7 bytes, two 3.5-character silences and the
// drive's turnaround). Requests go through the request client, queued a hundred at a time as a "read all"
// does, and travel the application's whole road: request queue, exchange thread, link thread, driver,
// reply queue, exchange thread.
#include <chrono>
#include <cstdio>
#include <thread>

#include "bench/ServedDrive.h"
#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "layers/RegisterClient.h"
#include "sim/PlainRegisterMap.h"

namespace {
constexpr int kPort = 7;
constexpr int kTurnaroundMs = 2;

struct Measurement {
    double exchangesPerSecond;
    double wireLimitPerSecond;
    int answered;
};

double WireLimitPerSecond(int baud) {
    SerialLineSettings line;
    line.baudRate = baud;
    const double characterMs = 1000.0 * BitsPerCharacter(line) / baud;
    const double exchangeMs = (8 + 7) * characterMs + 2 * 3.5 * characterMs + kTurnaroundMs;
    return 1000.0 / exchangeMs;
}

Measurement Measure(int baud, int exchanges) {
    ServedDrive drive(std::make_unique<PlainRegisterMap>(), baud, kTurnaroundMs);
    drive.MapToPort(kPort);

    LinkStack context;
    context.StartExchange();
    context.serialCard->SetPort(kPort);
    context.serialCard->SetBaudRate(baud);
    if (!context.serialCard->Open()) {
        std::printf("serial link did not open: %s\n", context.serialCard->OpenFailure().c_str());
        return {0, WireLimitPerSecond(baud), 0};
    }

    std::vector<uint32_t> addresses;
    for (int i = 0; i < exchanges; ++i) addresses.push_back(0x0100 + i);
    int answered = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        RegisterClient client(*context.exchangeThread, *context.requestQueue,
                              {context.timing.communicationTimeout, context.timing.resendCount, true});
        for (const RegisterClient::Result& result : client.ReadEach(1, addresses, [](size_t) {}))
            if (result.outcome == RegisterClient::Outcome::Answered) ++answered;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    context.StopLinks();
    return {answered / seconds, WireLimitPerSecond(baud), answered};
}
}  // namespace

int main(int argc, char** argv) {
    const int exchanges = argc > 1 ? std::atoi(argv[1]) : 200;
    std::printf("%-8s %12s %12s %8s %10s\n", "baud", "exchanges/s", "wire limit/s", "ratio", "answered");
    for (int baud : {9600, 19200, 38400, 115200}) {
        const Measurement m = Measure(baud, exchanges);
        std::printf("%-8d %12.1f %12.1f %8.2f %6d/%d\n", baud, m.exchangesPerSecond, m.wireLimitPerSecond,
                    m.exchangesPerSecond / m.wireLimitPerSecond, m.answered, exchanges);
    }
    return 0;
}
