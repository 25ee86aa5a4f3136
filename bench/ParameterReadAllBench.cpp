// Read-all of the demo inverter's function codes through the window's road: the window hands the rows of
// the list to the parameter layer as data, the layer builds the requests, the exchange thread and the serial
// link carry them to the simulated drive at 19200 baud, and the layer's sink posts the answers back to the
// window thread, which fills the rows and the progress bar. Printed next to the wire-time floor of the same
// exchanges (request 8 bytes, answer 7 bytes, two 3.5-character silences and the drive's turnaround each).
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <thread>

#include "app/ParameterCommands.h"
#include "app/WindowParameterSink.h"
#include "bench/ServedDrive.h"
#include "comm/ExChangeThread.h"
#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "devicedata/DataBaseFolder.h"
#include "devicedata/DeviceDataLoader.h"
#include "devicedata/LanguageTable.h"
#include "devicedata/StationList.h"
#include "layers/ParameterLayerThread.h"
#include "platform/SerialLine.h"
#include "ui/DialogBuilder.h"
#include "ui/List.h"
#include "ui/PaintManager.h"
#include "ui/Progress.h"
#include "views/ListOption.h"
#include "views/ParameterArea.h"

namespace {

constexpr int kPort = 8;
constexpr int kBaud = 19200;
constexpr int kTurnaroundMs = 2;

const char* const kSkin = R"(<Window size="1200,700"><VerticalLayout>
  <Button name="ReadAllParam" /><Progress name="ParamSettingProgress" height="10" />
  <List name="ParameterList"><ListHeader height="30">
  <ListHeaderItem width="32" /><ListHeaderItem width="70" /><ListHeaderItem width="150" />
  <ListHeaderItem width="190" /><ListHeaderItem width="80" /><ListHeaderItem width="80" />
  <ListHeaderItem width="80" /><ListHeaderItem width="80" /><ListHeaderItem width="80" />
  <ListHeaderItem width="80" /><ListHeaderItem width="100" /></ListHeader></List></VerticalLayout></Window>)";

double WireFloorMs(int exchanges) {
    SerialLineSettings line;
    line.baudRate = kBaud;
    const double characterMs = 1000.0 * BitsPerCharacter(line) / kBaud;
    return exchanges * ((8 + 7) * characterMs + 2 * 3.5 * characterMs + kTurnaroundMs);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string dataBase = (DataBaseFolder() / "DemoInverter.db").string();

    ServedDrive drive(ServedDrive::DatabaseRegisters(dataBase), kBaud, kTurnaroundMs);
    drive.MapToPort(kPort);

    StationList stations;
    StationEntry* station = stations.Append(std::make_unique<StationEntry>());
    if (LoadDeviceData(dataBase, station) != 1) {
        std::printf("demo inverter database not found at %s\n", dataBase.c_str());
        return 1;
    }
    station->SetStation(1);

    QWidget host;
    host.resize(1200, 700);
    ui::PaintManager manager;
    manager.Init(&host);
    ui::DialogBuilder builder;
    manager.AttachDialog(builder.Create(QString::fromLatin1(kSkin), {}, nullptr, &manager));
    host.show();
    ui::List* list = parameter_area::FindList(manager);
    list->SetRegisterAddr(1);
    LanguageTable texts;
    const DeviceData& device = station->Data();
    for (const auto& group : device.groups) {
        for (const ParameterRecord* record : group->parameters) {
            auto* row = new ListOption;
            row->SetRegisterAddr(static_cast<uint32_t>(record->registerAddress));
            list->Add(row);
            row->BuildRow(device, *record, texts);
            row->SetTicked(true);
        }
    }

    LinkStack comm;
    comm.StartExchange();
    ParameterLayerThread* running = nullptr;
    WindowParameterSink::Hooks hooks;
    hooks.currentOperation = [&running]() -> uint64_t { return running ? running->CurrentOperation() : 0; };
    ParameterLayerThread layer(ParameterLayerThread::Collaborators{
        comm.Parts(), stations, std::make_unique<WindowParameterSink>(manager, std::move(hooks))});
    running = &layer;
    comm.exchangeThread->Attach(&layer);
    layer.Start();
    comm.serialCard->SetPort(kPort);
    comm.serialCard->SetBaudRate(kBaud);
    if (!comm.serialCard->Open()) {
        std::printf("serial link did not open\n");
        return 1;
    }

    auto* bar = dynamic_cast<ui::Progress*>(manager.FindControl(QStringLiteral("ParamSettingProgress")));
    const int rows = list->GetCount();
    bar->SetMaxValue(rows);
    bar->SetValue(0);
    manager.FindControl(QStringLiteral("ReadAllParam"))->SetEnabled(false);
    QElapsedTimer timer;
    timer.start();
    ParameterOperation operation =
        RowsOperation(*list, false, [](ListOption& row) { return row.IsTicked(); });
    ThreadMessage message;
    message.type = ParameterLayerThread::kReadSelected;
    message.record = &operation;
    message.length = sizeof(operation);
    layer.OnMessage(0, &message);
    while (!manager.FindControl(QStringLiteral("ReadAllParam"))->IsEnabled() && timer.elapsed() < 120000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double elapsedMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    std::printf(
        "read all of %d function codes at %d baud: %.0f ms through the window, wire floor %.0f ms "
        "(ratio %.2f), %d answered\n",
        rows, kBaud, elapsedMs, WireFloorMs(rows), elapsedMs / WireFloorMs(rows), bar->GetValue());

    comm.exchangeThread->Detach(&layer);
    layer.Stop();
    running = nullptr;
    comm.StopLinks();
    return 0;
}
