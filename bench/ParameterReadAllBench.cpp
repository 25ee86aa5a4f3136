// Read-all of the demo inverter's function codes through the window's road: the window hands the rows of
// the list to the parameter layer as data, the layer builds the requests, the exchange thread and the serial
// link carry them to the simulated drive at 19200 baud, and the layer's sink posts the answers back to the
// window thread, which fills the rows and the progress bar. Run in blocks of consecutive codes and one
// request per code, printed beside the command-line tool's block dump of the same codes (through its
// register client) and the wire's floor of the block exchanges: every byte of the requests (8) and answers
// (5 + 2 per register) at 10 bits a byte plus the two 3.5-character silences of each exchange.
#include <cstdlib>
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <thread>

#include "app/ParameterCommands.h"
#include "app/WindowParameterSink.h"
#include "bench/ServedDrive.h"
#include "cli/StationDatabase.h"
#include "comm/ExChangeThread.h"
#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "devicedata/DataBaseFolder.h"
#include "devicedata/DeviceDataLoader.h"
#include "devicedata/LanguageTable.h"
#include "devicedata/StationList.h"
#include "layers/ParameterLayerThread.h"
#include "layers/RegisterClient.h"
#include "ui/DialogBuilder.h"
#include "ui/List.h"
#include "ui/PaintManager.h"
#include "ui/Progress.h"
#include "views/ListOption.h"
#include "views/ParameterArea.h"

namespace {

constexpr int kPort = 8;
// The line's speed; the first argument may name another.
int baud = 19200;
constexpr int kTurnaroundMs = 2;

const char* const kSkin = R"(<Window size="1200,700"><VerticalLayout>
  <Button name="ReadAllParam" /><Progress name="ParamSettingProgress" height="10" />
  <List name="ParameterList"><ListHeader height="30">
  <ListHeaderItem width="32" /><ListHeaderItem width="70" /><ListHeaderItem width="150" />
  <ListHeaderItem width="190" /><ListHeaderItem width="80" /><ListHeaderItem width="80" />
  <ListHeaderItem width="80" /><ListHeaderItem width="80" /><ListHeaderItem width="80" />
  <ListHeaderItem width="80" /><ListHeaderItem width="100" /></ListHeader></List></VerticalLayout></Window>)";

// The wire time of block exchanges at 10 bits a character: request and answer bytes and two silences each.
double WireFloorMs(const std::vector<RegisterClient::Block>& blocks) {
    const double characterMs = 1000.0 * 10 / baud;
    double ms = 0;
    for (const RegisterClient::Block& block : blocks) ms += (8 + 5 + 2 * block.count + 2 * 3.5) * characterMs;
    return ms;
}

double MsSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Clears the rows, reads every ticked row through the layer and waits for the window to get its buttons
// back; returns the time taken and how many rows the progress bar counted.
std::pair<double, int> ReadAllThroughWindow(ui::PaintManager& manager, ui::List& list,
                                            ParameterLayerThread& layer) {
    for (int i = 0; i < list.GetCount(); ++i) dynamic_cast<ListOption*>(list.GetItemAt(i))->ShowAnswer(0);
    auto* bar = dynamic_cast<ui::Progress*>(manager.FindControl(QStringLiteral("ParamSettingProgress")));
    bar->SetMaxValue(list.GetCount());
    bar->SetValue(0);
    ui::Control* readAll = manager.FindControl(QStringLiteral("ReadAllParam"));
    readAll->SetEnabled(false);
    QElapsedTimer timer;
    timer.start();
    ParameterOperation operation = RowsOperation(list, false, [](ListOption&) { return true; });
    ThreadMessage message;
    message.type = ParameterLayerThread::kReadSelected;
    message.record = &operation;
    message.length = sizeof(operation);
    layer.OnMessage(0, &message);
    while (!readAll->IsEnabled() && timer.elapsed() < 120000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return {MsSince(timer), bar->GetValue()};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && std::atoi(argv[1]) > 0) baud = std::atoi(argv[1]);
    const std::string dataBase = (DataBaseFolder() / "DemoInverter.db").string();

    ServedDrive drive(ServedDrive::DatabaseRegisters(dataBase), baud, kTurnaroundMs);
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
    comm.serialCard->SetBaudRate(baud);
    if (!comm.serialCard->Open()) {
        std::printf("serial link did not open\n");
        return 1;
    }

    const int rows = list->GetCount();
    comm.timing.oneRequestPerCode = false;
    const auto [blocksMs, blocksDone] = ReadAllThroughWindow(manager, *list, layer);
    comm.timing.oneRequestPerCode = true;
    const auto [singlesMs, singlesDone] = ReadAllThroughWindow(manager, *list, layer);

    // The command-line tool's dump of the same codes: its blocks, through its register client.
    StationDatabase cliDatabase;
    std::string error;
    if (!cliDatabase.Load(dataBase, error)) {
        std::printf("the command-line tool cannot load %s: %s\n", dataBase.c_str(), error.c_str());
        return 1;
    }
    const std::vector<RegisterClient::Block> cliBlocks = cliDatabase.DumpBlocks();
    double cliMs = 0;
    std::size_t cliAnswered = 0;
    {
        RegisterClient client(*comm.exchangeThread, *comm.requestQueue,
                              {comm.timing.communicationTimeout, comm.timing.resendCount, true});
        QElapsedTimer timer;
        timer.start();
        for (const RegisterClient::Result& result : client.ReadBlocks(1, cliBlocks, [](size_t) {})) {
            if (result.outcome == RegisterClient::Outcome::Answered) ++cliAnswered;
        }
        cliMs = MsSince(timer);
    }

    // The window's own blocks, split as the layer splits the rows it is handed.
    std::vector<uint32_t> addresses;
    for (int i = 0; i < rows; ++i)
        addresses.push_back(dynamic_cast<ListOption*>(list->GetItemAt(i))->GetRegisterAddr());
    const std::vector<RegisterClient::Block> windowBlocks = RegisterClient::ConsecutiveBlocks(addresses);
    std::printf("read all of %d function codes at %d baud (drive turnaround %d ms):\n", rows, baud,
                kTurnaroundMs);
    std::printf("  window, blocks        %6.0f ms  %3zu requests  %d rows counted\n", blocksMs,
                windowBlocks.size(), blocksDone);
    std::printf("  window, one per code  %6.0f ms  %3d requests  %d rows counted\n", singlesMs, rows,
                singlesDone);
    std::printf("  command line, blocks  %6.0f ms  %3zu requests  %zu codes answered\n", cliMs,
                cliBlocks.size(), cliAnswered);
    std::printf("  wire floor, blocks    %6.0f ms  (window's blocks; the command line's: %.0f ms)\n",
                WireFloorMs(windowBlocks), WireFloorMs(cliBlocks));
    std::printf("  goal: window blocks <= 1500 ms: %s\n", blocksMs <= 1500 ? "met" : "missed");

    comm.exchangeThread->Detach(&layer);
    layer.Stop();
    running = nullptr;
    comm.StopLinks();
    return 0;
}
