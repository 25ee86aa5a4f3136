/*
 * Runs a bus scan on a worker thread and shows its course in the dialog. StartScan checks the
 * range and starts the worker, which posts progress, found stations and finally the outcome to the
 * window thread, where ScanEnded brings the dialog back to rest. The cancel flag is the state both
 * threads use: the window sets it and the worker watches it. The members scanning and closeAnswer
 * belong to the window thread alone, so they need no lock. A close during a scan is only noted and
 * carried out by ScanEnded.
 */
#include "dialogs/ScanBusWnd.h"

#include <algorithm>
#include <chrono>

#include <QStringList>

#include "comm/RecordQueue.h"
#include "devicedata/NumberScanner.h"
#include "devicedata/TextIds.h"
#include "dialogs/DialogControls.h"
#include "layers/QuietLine.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/Label.h"
#include "ui/List.h"
#include "ui/ListContainerElement.h"
#include "ui/ListLabelElement.h"
#include "ui/Progress.h"

namespace {

constexpr int kProgressText = TextId::ID_TEXT_SCAN_PROGRESS;
constexpr int kDoneText = TextId::ID_TEXT_SCAN_DONE;
constexpr int kCancelledText = TextId::ID_TEXT_SCAN_CANCELLED;
constexpr int kLinkLostMessage = TextId::ID_MSG_SCAN_LINK_LOST;
constexpr int kRangeMessage = TextId::ID_MSG_SCAN_RANGE;
constexpr int kSpoiledText = TextId::ID_TEXT_SCAN_SPOILED;
constexpr int kTwoDrivesMessage = TextId::ID_MSG_SCAN_TWO_DRIVES;
constexpr int kUnsureMessage = TextId::ID_MSG_SCAN_UNSURE;
constexpr int kRowHeight = 24;

// A width of 0 leaves the label without a fixed width, as for the response time cell.
ui::Label* MakeCell(const QString& name, const QString& text, int width) {
    auto* label = new ui::Label;
    label->SetName(name);
    label->SetText(text);
    if (width > 0) label->SetFixedWidth(width);
    return label;
}

}  // namespace

ScanBusWnd::ScanBusWnd(Collaborators collaborators, int32_t& result)
    : DialogWnd(QStringLiteral("ScanBus.xml"), result), parts(std::move(collaborators)) {}

ScanBusWnd::~ScanBusWnd() {
    // The worker posts to this window: it is over before the window goes.
    StopWorker();
    // True here when the window goes before ScanEnded has run; without this call, whoever was told
    // that a scan started would never hear that it is over.
    if (scanning && parts.scanRunning) parts.scanRunning(false);
}

// The flag is set before the join, since the join blocks until the worker has seen it and
// returned. Calling this again, or before any scan, is harmless because a thread that was never
// started or is already joined is not joinable. It must not be called from the worker, which
// cannot join itself.
void ScanBusWnd::StopWorker() {
    cancel = true;
    if (worker.joinable()) worker.join();
}

QString ScanBusWnd::Text(int textId) const {
    return parts.text ? parts.text(textId) : QString();
}

void ScanBusWnd::OnSkinBuilt() {
    SetTextOf(scan_bus_dialog::kFrom, QString::number(StationScanner::kFirstAddress));
    SetTextOf(scan_bus_dialog::kTo, QString::number(StationScanner::kLastAddress));
    if (auto* combo = dynamic_cast<ui::ComboBox*>(GetPaintManager().FindControl(scan_bus_dialog::kModel))) {
        for (const DeviceDescription& model : parts.models) {
            auto* entry = new ui::ListLabelElement;
            entry->SetText(QString::fromStdString(model.type));
            combo->Add(entry);
        }
        if (!parts.models.empty()) combo->SelectItem(0, false);
    }
    // Sets the buttons to their idle state. As scanning is false already, this is no change and
    // scanRunning is not called.
    SetScanning(false);
}

void ScanBusWnd::Notify(ui::Notification& msg) {
    if (msg.type != QLatin1String("click") || msg.sender == nullptr) return;
    const QString name = msg.sender->GetName();
    // Handled here and not by the base class, so that a running scan can put off the close.
    if (msg.sender == CloseButton()) {
        CloseWhenIdle(kResultClosed);
    } else if (name == scan_bus_dialog::kStart) {
        StartScan();
    } else if (name == scan_bus_dialog::kCancel) {
        // Only asks the worker to stop; the buttons change when ScanEnded comes in. Without a scan
        // the flag does nothing, as StartScan clears it.
        cancel = true;
    } else if (name == scan_bus_dialog::kAdd) {
        AddTicked();
    }
}

bool ScanBusWnd::OnEscape() {
    CloseWhenIdle(kResultCancel);
    return true;
}

// In closeAnswer 0 means that no close was asked for, so the answer passed in must not be 0, or
// ScanEnded would leave the dialog open. When two closes are asked for during one scan, the later
// answer counts.
void ScanBusWnd::CloseWhenIdle(int32_t answer) {
    if (!scanning) {
        CloseWithResult(answer);
        return;
    }
    cancel = true;
    closeAnswer = answer;
}

void ScanBusWnd::StartScan() {
    // A close that is already pending also blocks a new scan.
    if (scanning || closeAnswer != 0) return;
    ui::PaintManager& manager = GetPaintManager();
    const auto valueOf = [&manager](const QString& name) {
        ui::Control* edit = manager.FindControl(name);
        // A missing edit counts as 0, and the range check below decides whether that will do.
        return edit == nullptr ? 0 : ParseDecimalPrefix(edit->GetText().toStdString());
    };
    const StationScanner::Range range{valueOf(scan_bus_dialog::kFrom), valueOf(scan_bus_dialog::kTo),
                                      parts.registerAsked};
    if (!StationScanner::Valid(range)) {
        if (parts.showMessage) parts.showMessage(kRangeMessage, Text(kRangeMessage));
        return;
    }
    if (parts.exchange == nullptr || parts.requests == nullptr) return;
    // The last scan's worker has posted its end already; it is joined before a new one starts.
    StopWorker();
    // Must come after StopWorker, which sets the flag; left at true it would cancel the new scan
    // from the start.
    cancel = false;
    if (auto* list = dynamic_cast<ui::List*>(manager.FindControl(scan_bus_dialog::kFound))) list->RemoveAll();
    // Both ends are asked, hence the 1: from 5 to 8 gives 4 addresses.
    const int total = range.to - range.from + 1;
    if (auto* bar = dynamic_cast<ui::Progress*>(manager.FindControl(scan_bus_dialog::kProgress))) {
        bar->SetMinValue(0);
        bar->SetMaxValue(total);
        bar->SetValue(0);
    }
    // Comes before the worker starts, so that scanRunning has been told before the first request
    // goes out on the line.
    SetScanning(true);
    // The road, the timings and the integrity count are captured as copies, so the worker does not
    // read parts while the window thread may use it. Through this it uses only the cancel flag and
    // the paint manager's Post.
    worker = std::thread([this, range, total, exchange = parts.exchange, requests = parts.requests,
                          link = parts.link, lineBefore = parts.lineBefore, integrity = parts.integrity] {
        // An exchange begun before the scan may still be on the line, and its late reply could be
        // mistaken for an answer to the scan's first request.
        WaitForQuietLine(*exchange, *requests, lineBefore, cancel);
        RegisterClient client(*exchange, *requests, link);
        // Each question is a read of one register. The client is held by reference, so it must be
        // declared before the scanner and outlive the scan; both live on the worker's stack.
        const StationScanner scanner(
            [&client](uint32_t station, uint32_t address) { return client.Read(station, address, 1); }, integrity);
        ui::PaintManager& window = GetPaintManager();
        const StationScanner::Outcome outcome = scanner.Scan(
            range, cancel,
            [&window, this, total](int station, int done) {
                window.Post([this, station, done, total] { ShowProgress(station, done, total); });
            },
            [&window, this](const StationScanner::Found& found) {
                // The found station is captured by value because the posted call runs later, when
                // the scanner's reference may no longer be valid.
                window.Post([this, found] { ShowFound(found); });
            });
        // Posted after a cancelled scan as well, since this call is what ends the scanning state
        // and carries out a close that is waiting.
        window.Post([this, outcome, total] { ScanEnded(outcome, total); });
    });
}

void ScanBusWnd::ShowProgress(int station, int done, int total) {
    if (auto* bar = dynamic_cast<ui::Progress*>(GetPaintManager().FindControl(scan_bus_dialog::kProgress)))
        bar->SetValue(done);
    // Each arg fills the lowest numbered place left in the text: first the station, then the count
    // done, then the total.
    SetTextOf(scan_bus_dialog::kStatus, Text(kProgressText).arg(station).arg(done).arg(total));
}

void ScanBusWnd::ShowFound(const StationScanner::Found& found) {
    auto* list = dynamic_cast<ui::List*>(GetPaintManager().FindControl(scan_bus_dialog::kFound));
    if (list == nullptr) return;
    // Without an inProject callback every station counts as new and starts ticked.
    const bool known = parts.inProject && parts.inProject(found.station);
    auto* row = new ui::ListContainerElement;
    row->SetName(scan_bus_dialog::RowName(found.station));
    row->SetFixedHeight(kRowHeight);
    // The row's register address holds the station address; AddTicked reads it back and finds the
    // tick by the name made from it.
    row->SetRegisterAddr(static_cast<uint32_t>(found.station));
    auto* tick = new ui::CheckBox;
    tick->SetName(scan_bus_dialog::TickName(found.station));
    tick->SetText(QString::number(found.station));
    tick->SetFixedWidth(90);
    tick->SetSelectedImage(QStringLiteral("file='checked.png' dest='0,4,16,20'"));
    tick->SetNormalImage(QStringLiteral("file='unchecked.png' dest='0,4,16,20'"));
    tick->SetAttribute(QStringLiteral("textpadding"), QStringLiteral("22,0,0,0"));
    // A station the project holds already is not added twice.
    tick->SetCheck(!known, false);
    row->Add(tick);
    row->Add(MakeCell(scan_bus_dialog::TimeName(found.station), QString::number(found.responseMs, 'f', 1), 0));
    list->Add(row);
}

// Ends the scanning state first, so that the buttons and scanRunning are right whichever way the
// rest goes. A waiting close then wins over the result: neither status nor messages are shown.
void ScanBusWnd::ScanEnded(const StationScanner::Outcome& outcome, int total) {
    SetScanning(false);
    if (closeAnswer != 0) {
        CloseWithResult(closeAnswer);
        return;
    }
    if (outcome.cancelled) {
        // A cancelled scan tells how far it came, for example 12 asked of 40, and not how many
        // stations it found; their rows stay in the list.
        SetTextOf(scan_bus_dialog::kStatus, Text(kCancelledText).arg(outcome.asked).arg(total));
    } else {
        QString status = Text(kDoneText).arg(outcome.found.size());
        if (outcome.spoiledFrames > 0)
            status += QStringLiteral("  ") + Text(kSpoiledText).arg(static_cast<qulonglong>(outcome.spoiledFrames));
        SetTextOf(scan_bus_dialog::kStatus, status);
    }
    if (!parts.showMessage) return;
    // A stoppedAt of 0 means that the link held. The three messages do not exclude each other, so
    // one scan can show them all.
    if (outcome.stoppedAt != 0) parts.showMessage(kLinkLostMessage, Text(kLinkLostMessage).arg(outcome.stoppedAt));
    // One message for each kind, naming every address of that kind.
    if (!outcome.doubled.empty()) {
        QStringList addresses;
        for (int station : outcome.doubled) addresses << QString::number(station);
        parts.showMessage(kTwoDrivesMessage, Text(kTwoDrivesMessage).arg(addresses.join(QStringLiteral(", "))));
    }
    if (!outcome.unsure.empty()) {
        QStringList addresses;
        for (const StationScanner::Unsure& unsure : outcome.unsure) addresses << QString::number(unsure.station);
        parts.showMessage(kUnsureMessage, Text(kUnsureMessage).arg(addresses.join(QStringLiteral(", "))));
    }
}

// Switches the controls on every call but tells scanRunning only of a real change. The member is
// set before that call, so a callback that asks IsScanning gets the new state.
void ScanBusWnd::SetScanning(bool running) {
    const bool changed = running != scanning;
    scanning = running;
    ui::PaintManager& manager = GetPaintManager();
    for (const QLatin1String& name : {scan_bus_dialog::kStart, scan_bus_dialog::kAdd, scan_bus_dialog::kFrom,
                                      scan_bus_dialog::kTo}) {
        if (ui::Control* control = manager.FindControl(name)) control->SetEnabled(!running);
    }
    if (ui::Control* cancelButton = manager.FindControl(scan_bus_dialog::kCancel))
        cancelButton->SetEnabled(running);
    if (changed && parts.scanRunning) parts.scanRunning(running);
}

void ScanBusWnd::AddTicked() {
    if (scanning) return;
    ui::PaintManager& manager = GetPaintManager();
    auto* list = dynamic_cast<ui::List*>(manager.FindControl(scan_bus_dialog::kFound));
    auto* combo = dynamic_cast<ui::ComboBox*>(manager.FindControl(scan_bus_dialog::kModel));
    // Without a model list or a selection this is -1, and nothing is added, though the dialog
    // still closes with kResultOk.
    const int chosen = combo == nullptr ? -1 : combo->GetCurSel();
    if (list != nullptr && chosen >= 0 && chosen < static_cast<int>(parts.models.size()) && parts.addStation) {
        const DeviceDescription& model = parts.models[static_cast<size_t>(chosen)];
        for (int i = 0; i < list->GetCount(); ++i) {
            const int32_t address = static_cast<int32_t>(list->GetItemAt(i)->GetRegisterAddr());
            auto* tick = dynamic_cast<ui::CheckBox*>(manager.FindControl(scan_bus_dialog::TickName(address)));
            if (tick == nullptr || !tick->GetCheck()) continue;
            // Asked again because the user can tick a station that was listed unticked as already
            // in the project.
            if (parts.inProject && parts.inProject(address)) continue;
            // A station whose database cannot be loaded says so itself; the others are still added.
            parts.addStation(model, address);
        }
    }
    CloseWithResult(kResultOk);
}
