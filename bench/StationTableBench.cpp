// The station table of a full segment (247 inverters on the bus view): the time from showing the table to
// its first drawn page, one refresh as its timer makes it while shown, and a walk from the first line to the
// last with the Down key, every page drawn. The window is shown on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <cstdio>
#include <memory>
#include <vector>

#include "devicedata/StationEntry.h"
#include "layers/StationPresence.h"
#include "ui/PaintManager.h"
#include "views/NetBus.h"
#include "views/StationTable.h"

namespace {

constexpr int kStations = 247;

double Ms(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::PaintManager::SetResourcePath(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/EN"));
    QWidget host;
    host.resize(1000, 600);
    ui::PaintManager manager;
    manager.Init(&host);
    StationPresence presence;
    auto* bus = new NetBus(presence);
    bus->SetManager(&manager, nullptr);
    bus->setParent(&host);
    bus->SetPos(QRect(0, 0, 1000, 600));

    DeviceDescription description;
    description.kind = "Inventer";
    description.type = "DD300 Inverter";
    description.picture = "Inverter.png";
    description.database = "DemoInverter.db";
    std::vector<std::unique_ptr<StationEntry>> entries;
    for (int address = 1; address <= kStations; ++address) {
        entries.push_back(std::make_unique<StationEntry>(description));
        entries.back()->Data().stateWords.Append(std::make_unique<StateWordRecord>());
        bus->AddDevice(*entries.back(), address);
    }

    auto* table = new StationTable;
    table->SetManager(&manager, nullptr);
    table->setParent(&host);
    table->SetAttribute(QStringLiteral("columns"), QStringLiteral("Address|Type|Online|Health|Name"));
    table->SetBus(bus);
    table->SetPos(QRect(0, 0, 1000, 600));
    table->hide();
    host.show();
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    bus->hide();
    table->show();
    table->repaint();
    std::printf("%d stations: show the table and draw its first page: %.2f ms (%d rows in view)\n", table->LineCount(),
                Ms(timer), table->VisibleRows());

    timer.restart();
    table->Refresh();
    table->repaint();
    std::printf("one refresh with its page drawn: %.3f ms\n", Ms(timer));

    timer.restart();
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(table, &home);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    for (int i = 1; i < kStations; ++i) {
        QApplication::sendEvent(table, &down);
        table->repaint();
    }
    std::printf("Down from the first line to the last, each step drawn: %.1f ms (%.3f ms a step)\n", Ms(timer),
                Ms(timer) / (kStations - 1));
    return 0;
}
