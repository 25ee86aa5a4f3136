// The traffic list holding 100,000 frames: the memory they and the list take, the time to take 1,000 new
// frames into the history and show them (following the end), and the time to scroll from the top to the
// bottom a page at a time with every page drawn. The window is shown on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "comm/TrafficFrame.h"
#include "ui/DialogBuilder.h"
#include "ui/PaintManager.h"
#include "views/TrafficHistory.h"
#include "views/TrafficList.h"

namespace {

const char* const kSkin = R"(<Window size="1200,700"><TrafficList name="TrafficList"
  columns="Time ms|Δt ms|Dir|Station|Meaning|Bytes|Verdict"
  verdicts="request|resend|answer|exception|CRC error|wrong station|wrong length|stray, dropped|no answer" /></Window>)";

double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A read of station 1 and its answer, by turns, 200 µs apart.
TrafficFrame FrameNumber(uint64_t n) {
    static const uint8_t request[] = {0x01, 0x03, 0x01, 0x02, 0x00, 0x01, 0x24, 0x36};
    static const uint8_t answer[] = {0x01, 0x03, 0x02, 0x13, 0x88, 0xB5, 0x12};
    TrafficFrame frame;
    frame.sequence = n + 1;
    frame.timeUs = 1'000'000 + static_cast<int64_t>(n) * 200;
    frame.station = 1;
    frame.function = 3;
    const bool sent = n % 2 == 0;
    frame.direction = sent ? TrafficDirection::Sent : TrafficDirection::Received;
    frame.verdict = sent ? TrafficVerdict::Request : TrafficVerdict::Answer;
    if (!sent) frame.requestTimeUs = frame.timeUs - 200;
    const uint8_t* bytes = sent ? request : answer;
    frame.length = sent ? sizeof request : sizeof answer;
    std::copy(bytes, bytes + frame.length, frame.bytes.begin());
    return frame;
}

// The skin's own class comes from here, as the main window makes it.
class MakeTrafficList : public ui::CreationCallback {
public:
    ui::Control* CreateControl(const QString& className) override {
        return className == QLatin1String("TrafficList") ? new TrafficList : nullptr;
    }
};

double CpuMs(std::clock_t since) {
    return 1000.0 * static_cast<double>(std::clock() - since) / CLOCKS_PER_SEC;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget host;
    host.resize(1200, 700);
    ui::PaintManager manager;
    manager.Init(&host);
    ui::DialogBuilder builder;
    MakeTrafficList maker;
    manager.AttachDialog(builder.Create(QString::fromUtf8(kSkin), {}, &maker, &manager));
    host.show();
    QApplication::processEvents();
    auto* list = dynamic_cast<TrafficList*>(manager.FindControl(QStringLiteral("TrafficList")));
    if (list == nullptr) return 1;

    std::printf("Traffic list with %zu frames (frame struct %zu bytes)\n", TrafficHistory::kCapacity,
                sizeof(TrafficFrame));
    const double before = ResidentMiB();
    auto history = std::make_unique<TrafficHistory>();
    list->SetHistory(history.get());
    uint64_t next = 0;
    // Filled as the page's timer would: a take of a thousand frames at a time.
    while (next < TrafficHistory::kCapacity) {
        for (int i = 0; i < 1000; ++i) history->Append(FrameNumber(next++));
        list->OnFramesAdded();
    }
    QApplication::processEvents();
    std::printf("memory: %.1f MiB before, %.1f MiB after (%.1f MiB added)\n", before, ResidentMiB(),
                ResidentMiB() - before);

    // 1,000 more frames taken and shown while the ring is full (each one overwrites the oldest).
    QElapsedTimer timer;
    timer.start();
    std::clock_t cpu = std::clock();
    for (int i = 0; i < 1000; ++i) history->Append(FrameNumber(next++));
    list->OnFramesAdded();
    list->repaint();
    std::printf("append 1,000 frames and draw: %.2f ms (processor %.2f ms)\n",
                static_cast<double>(timer.nsecsElapsed()) / 1e6, CpuMs(cpu));

    timer.restart();
    cpu = std::clock();
    list->ScrollToRow(0);
    list->repaint();
    int steps = 0;
    while (list->TopRow() < list->ScrollBar()->maximum()) {
        list->ScrollToRow(list->TopRow() + list->VisibleRows());
        list->repaint();
        ++steps;
    }
    const double scrollMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    std::printf("scroll top to bottom: %d pages of %d rows in %.0f ms (processor %.0f ms), %.3f ms a page\n", steps,
                list->VisibleRows(), scrollMs, CpuMs(cpu), scrollMs / std::max(1, steps));
    return 0;
}
