// Time from the start of loading N function codes into the parameter list to its first paint, and the
// memory the rows add, for N = 1000 and 3000. The rows are built as the device menu builds them when it
// loads a station; the window is shown on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "devicedata/DeviceData.h"
#include "devicedata/LanguageTable.h"
#include "ui/DialogBuilder.h"
#include "ui/List.h"
#include "ui/ListBody.h"
#include "ui/PaintManager.h"
#include "views/ListOption.h"

namespace {

const char* const kSkin = R"(<Window size="1200,700"><List name="ParameterList"><ListHeader height="30">
  <ListHeaderItem width="32" /><ListHeaderItem width="70" /><ListHeaderItem width="150" />
  <ListHeaderItem width="190" /><ListHeaderItem width="80" /><ListHeaderItem width="80" />
  <ListHeaderItem width="80" /><ListHeaderItem width="80" /><ListHeaderItem width="80" />
  <ListHeaderItem width="80" /><ListHeaderItem width="100" /></ListHeader></List></Window>)";

// Resident memory of this process in MiB.
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// N function codes in groups of 100; every tenth has three select-list entries (a combo box).
void FillDevice(DeviceData& device, int count) {
    device.station = 1;
    ParameterGroup* group = nullptr;
    for (int i = 0; i < count; ++i) {
        if (i % 100 == 0) {
            auto created = std::make_unique<ParameterGroup>();
            char code[8];
            std::snprintf(code, sizeof code, "F%02d", i / 100);
            created->code = code;
            group = device.groups.Append(std::move(created));
        }
        auto record = std::make_unique<ParameterRecord>();
        char functionCode[16];
        std::snprintf(functionCode, sizeof functionCode, "F%02d.%02d", i / 100, i % 100);
        record->functionCode = functionCode;
        record->name = "Parameter " + std::to_string(i);
        record->registerAddress = ((i / 100) << 8) | (i % 100);
        record->formatCode = "1";
        record->maximum = 1000;
        record->minimumText = "0";
        record->maximumText = "1000";
        record->defaultText = "0";
        record->group = group;
        group->parameters.push_back(device.parameters.Append(std::move(record)));
        if (i % 10 == 0) {
            for (const char* text : {"0: off", "1: on", "2: auto"}) {
                auto entry = std::make_unique<SelectListRecord>();
                entry->registerAddress = ((i / 100) << 8) | (i % 100);
                entry->text = text;
                device.selectList.Append(std::move(entry));
            }
        }
    }
}

class FirstPaintWatcher : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return QObject::eventFilter(watched, event);
    }
};

void Measure(int count) {
    DeviceData device;
    FillDevice(device, count);
    LanguageTable texts;
    texts.Append("Read");
    texts.Append("Write");
    texts.Append("Detail");

    QWidget host;
    host.resize(1200, 700);
    ui::PaintManager manager;
    manager.Init(&host);
    ui::DialogBuilder builder;
    manager.AttachDialog(builder.Create(QString::fromLatin1(kSkin), {}, nullptr, &manager));
    host.show();
    QApplication::processEvents();
    auto* list = dynamic_cast<ui::List*>(manager.FindControl(QStringLiteral("ParameterList")));
    FirstPaintWatcher watcher;
    list->GetBody()->installEventFilter(&watcher);
    list->GetBody()->SetDelayedDestroy(false);

    const double before = ResidentMiB();
    QElapsedTimer timer;
    timer.start();
    // Processor time as well: on a busy machine the wall clock mostly measures the wait for a core.
    const std::clock_t cpuStart = std::clock();
    list->SetRegisterAddr(1);
    for (const auto& group : device.groups) {
        for (const ParameterRecord* record : group->parameters) {
            auto* row = new ListOption;
            row->SetRegisterAddr(static_cast<uint32_t>(record->registerAddress));
            row->SetRegister(record->initialValue);
            list->Add(row);
            row->BuildRow(device, *record, texts);
            row->SetFixedHeight(ListOption::kRowHeight);
        }
    }
    const double builtMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    while (!watcher.painted && timer.elapsed() < 60000) QApplication::processEvents();
    const double paintedMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double added = ResidentMiB() - before;
    // Rows create their children when they come into view: the count shows the first paint had them.
    int withChildren = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        if (auto* row = dynamic_cast<ListOption*>(list->GetItemAt(i)); row && row->HasChildren())
            ++withChildren;
    }
    std::printf(
        "%5d function codes: rows built %.0f ms, first paint %.0f ms (processor time %.0f ms), memory added "
        "%.1f MiB, rows with their children at first paint %d\n",
        count, builtMs, paintedMs, cpuMs, added, withChildren);
    list->RemoveAll();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("Parameter list load (goal: 1000 codes within 150 ms and 60 MiB, 3000 within 400 ms)\n");
    Measure(1000);
    Measure(3000);
    return 0;
}
