// What recording the link's frames costs: the exchange rate of reads against the simulated drive with
// nobody listening to the traffic tap and with a listener that drains it every few milliseconds and puts
// each frame in words, as the trace and the traffic view do. Both in the same run, rounds alternating so
// that a busy machine weighs on both alike, over the serial link at its fastest rate to a drive that
// answers without a turnaround, where the link's own work weighs most in each exchange.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/ServedDrive.h"
#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "layers/RegisterClient.h"
#include "protocol/FrameMeaning.h"
#include "sim/PlainRegisterMap.h"

namespace {
constexpr int kPort = 7;
constexpr int kBaud = 921600;
constexpr int kRounds = 5;

// Drains the tap every few milliseconds and puts every frame in words, as a reader does.
class Listener {
public:
    explicit Listener(std::shared_ptr<TrafficTap> tap) : tap(std::move(tap)) {
        this->tap->Listen(true);
        reader = std::thread([this] { Read(); });
    }
    ~Listener() { Finish(); }
    // Stops reading and takes what is left.
    void Finish() {
        if (!reader.joinable()) return;
        {
            std::lock_guard guard(lock);
            stopping = true;
        }
        wake.notify_all();
        reader.join();
        tap->Listen(false);
        Drain();
    }
    uint64_t Frames() const { return frames; }
    uint64_t Dropped() const { return dropped; }

private:
    void Read() {
        std::unique_lock guard(lock);
        while (!stopping) {
            wake.wait_for(guard, std::chrono::milliseconds(5), [this] { return stopping; });
            guard.unlock();
            Drain();
            guard.lock();
        }
    }
    void Drain() {
        taken.clear();
        dropped += tap->Take(taken);
        for (const TrafficFrame& frame : taken) {
            const std::string meaning = frame.direction == TrafficDirection::Sent
                                            ? FrameMeaning::OfRequest(frame.bytes.data(), frame.length)
                                            : FrameMeaning::OfAnswer(frame.bytes.data(), frame.length);
            characters += meaning.size() + FrameMeaning::Hex(frame.bytes.data(), frame.length).size();
        }
        frames += taken.size();
    }

    std::shared_ptr<TrafficTap> tap;
    std::vector<TrafficFrame> taken;
    uint64_t frames = 0;
    uint64_t dropped = 0;
    uint64_t characters = 0;
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::thread reader;
};

struct Rate {
    double exchangesPerSecond = 0;
    int answered = 0;
};

Rate ReadAll(LinkStack& context, int exchanges, bool serial) {
    std::vector<uint32_t> addresses;
    for (int i = 0; i < exchanges; ++i) addresses.push_back(0x0100 + i % 0x100);
    Rate rate;
    const auto start = std::chrono::steady_clock::now();
    {
        RegisterClient client(*context.exchangeThread, *context.requestQueue,
                              {context.timing.communicationTimeout, context.timing.resendCount, serial});
        for (const RegisterClient::Result& result : client.ReadEach(1, addresses, [](size_t) {}))
            if (result.outcome == RegisterClient::Outcome::Answered) ++rate.answered;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rate.exchangesPerSecond = rate.answered / seconds;
    return rate;
}

void Compare(const char* name, LinkStack& context, int exchanges, bool serial) {
    double quiet = 0;
    double listened = 0;
    int answered = 0;
    uint64_t frames = 0;
    uint64_t dropped = 0;
    for (int round = 0; round < kRounds; ++round) {
        const Rate off = ReadAll(context, exchanges, serial);
        Rate on;
        {
            Listener listener(context.traffic);
            on = ReadAll(context, exchanges, serial);
            listener.Finish();
            frames += listener.Frames();
            dropped += listener.Dropped();
        }
        quiet += off.exchangesPerSecond / kRounds;
        listened += on.exchangesPerSecond / kRounds;
        answered += off.answered + on.answered;
    }
    std::printf("%-22s %14.1f %14.1f %7.3f %7d/%d %9llu %8llu\n", name, quiet, listened, listened / quiet, answered,
                2 * kRounds * exchanges, static_cast<unsigned long long>(frames),
                static_cast<unsigned long long>(dropped));
}
}  // namespace

int main(int argc, char** argv) {
    const int exchanges = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::printf("%-22s %14s %14s %7s %12s %9s %8s\n", "link", "unheard ex/s", "listened ex/s", "ratio", "answered",
                "frames", "dropped");
    {
        ServedDrive drive(std::make_unique<PlainRegisterMap>(), kBaud, 0);
        drive.MapToPort(kPort);
        LinkStack context;
        context.StartExchange();
        context.serialCard->SetPort(kPort);
        context.serialCard->SetBaudRate(kBaud);
        if (!context.serialCard->Open()) {
            std::printf("serial link did not open: %s\n", context.serialCard->OpenFailure().c_str());
            return 1;
        }
        Compare("serial 921600 baud", context, exchanges, true);
        context.StopLinks();
    }
    return 0;
}
