// The exchange rate with the traffic view open and without it, in the same run: reads go to the simulated
// drive over the serial link on a worker thread while the window thread runs its event loop. Without the
// view nobody listens to the traffic tap; with it, the view's timer takes the frames every 200 ms into the
// frame history and shows them in the traffic list (following the end), as the Traffic page does. Rounds
// alternate so a busy machine weighs on both alike. The window is shown on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/ServedDrive.h"
#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "layers/RegisterClient.h"
#include "sim/PlainRegisterMap.h"
#include "ui/DialogBuilder.h"
#include "ui/PaintManager.h"
#include "views/TrafficHistory.h"
#include "views/TrafficList.h"

namespace {

constexpr int kPort = 7;
constexpr int kBaud = 921600;
constexpr int kRounds = 5;
constexpr int kTakeIntervalMs = 200;  // as the Traffic page takes them

const char* const kSkin = R"(<Window size="1200,700"><TrafficList name="TrafficList"
  columns="Time ms|Δt ms|Dir|Station|Meaning|Bytes|Verdict"
  verdicts="request|resend|answer|exception|CRC error|wrong station|wrong length|stray, dropped|no answer" /></Window>)";

class MakeTrafficList : public ui::CreationCallback {
public:
    ui::Control* CreateControl(const QString& className) override {
        return className == QLatin1String("TrafficList") ? new TrafficList : nullptr;
    }
};

// Reads on a worker thread while the window thread keeps handling its events; the exchanges per second.
double ReadsPerSecond(LinkStack& context, int exchanges, int& answered) {
    std::vector<uint32_t> addresses;
    for (int i = 0; i < exchanges; ++i) addresses.push_back(0x0100 + i % 0x100);
    std::atomic<bool> done{false};
    double seconds = 0;
    std::thread worker([&] {
        const auto start = std::chrono::steady_clock::now();
        RegisterClient client(*context.exchangeThread, *context.requestQueue,
                              {context.timing.communicationTimeout, context.timing.resendCount, true});
        int count = 0;
        for (const RegisterClient::Result& result : client.ReadEach(1, addresses, [](size_t) {}))
            if (result.outcome == RegisterClient::Outcome::Answered) ++count;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        answered += count;
        done = true;
    });
    while (!done) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    worker.join();
    return exchanges / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int exchanges = argc > 1 ? std::atoi(argv[1]) : 2000;

    QWidget host;
    host.resize(1200, 700);
    ui::PaintManager manager;
    manager.Init(&host);
    ui::DialogBuilder builder;
    MakeTrafficList maker;
    manager.AttachDialog(builder.Create(QString::fromUtf8(kSkin), {}, &maker, &manager));
    auto* list = dynamic_cast<TrafficList*>(manager.FindControl(QStringLiteral("TrafficList")));
    if (list == nullptr) return 1;
    TrafficHistory history;
    list->SetHistory(&history);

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

    // The view's timer: what the Traffic page does every 200 ms while it is open.
    std::vector<TrafficFrame> taken;
    uint64_t shown = 0;
    uint64_t dropped = 0;
    const auto takeFrames = [&] {
        taken.clear();
        dropped += context.traffic->Take(taken);
        for (const TrafficFrame& frame : taken) history.Append(frame);
        shown += taken.size();
        list->OnFramesAdded();
    };
    QTimer take;
    QObject::connect(&take, &QTimer::timeout, takeFrames);

    double closed = 0;
    double open = 0;
    int answered = 0;
    for (int round = 0; round < kRounds; ++round) {
        host.hide();
        closed += ReadsPerSecond(context, exchanges, answered) / kRounds;

        host.show();
        context.traffic->Listen(true);
        take.start(kTakeIntervalMs);
        open += ReadsPerSecond(context, exchanges, answered) / kRounds;
        take.stop();
        context.traffic->Listen(false);
        takeFrames();  // what was left
    }
    context.StopLinks();
    std::printf("%-22s %16s %16s %7s %12s %9s %8s\n", "link", "view closed ex/s", "view open ex/s", "ratio",
                "answered", "shown", "dropped");
    std::printf("%-22s %16.1f %16.1f %7.3f %7d/%d %9llu %8llu\n", "serial 921600 baud", closed, open, open / closed,
                answered, 2 * kRounds * exchanges, static_cast<unsigned long long>(shown),
                static_cast<unsigned long long>(dropped));
    return 0;
}
