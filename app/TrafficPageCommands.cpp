/*
 * Moves recorded frames from the tap to the traffic list, the health table and the station icons.
 * Each timer tick takes a batch, adds it to the health figures and puts it into the history or,
 * while paused, into the waiting queue; resuming empties that queue into the history. The list
 * draws from the history by pointer, so it has to be told after each change. Filters act on the
 * list alone and leave the recorded frames untouched. Start must run before anything is recorded,
 * and the destructor ends the listening.
 */
#include "app/TrafficPageCommands.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include "app/ApplicationContext.h"
#include "app/MessageBoxes.h"
#include "app/TrafficPageControls.h"
#include "app/WindowServices.h"
#include "comm/TrafficTap.h"
#include "devicedata/TextIds.h"
#include "files/AtomicFile.h"
#include "app/MonitorPageControls.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/ListLabelElement.h"
#include "views/HealthTable.h"
#include "views/NetBus.h"
#include "views/StationIcon.h"
#include "views/TrafficList.h"
#include "views/TrafficRowText.h"

namespace {

// Row 0 of the station filter stands for all stations, so the station at index i of stationChoices
// sits in row i + 1.
constexpr int kAllStationsChoice = 0;

// Microseconds to milliseconds with one decimal: 1500 gives "1.5".
QString Ms(int64_t us) {
    return QString::number(static_cast<double>(us) / 1000.0, 'f', 1);
}

}  // namespace

// The tap is bound by dereferencing context.traffic, so it must exist before this object is built
// and outlive it.
TrafficPageCommands::TrafficPageCommands(ApplicationContext& context, WindowServices& window)
    : context(context), window(window), tap(*context.traffic) {
    chooseFile = [this](const QString& filter) {
        // Qt's own dialog, as the waveform export has, so screen readers can fill in the name.
        QFileDialog dialog(this->window.DialogOwner(), QString(), QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAccessibleDescription(monitor_page::kExportFileDialog);
        // A cancelled dialog gives an empty path, which the export takes as nothing to do.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().constFirst();
    };
}

TrafficPageCommands::~TrafficPageCommands() {
    // The timer exists only after Start, so its presence tells whether the tap was told to listen.
    if (timer) tap.Listen(false);
}

void TrafficPageCommands::Start() {
    // The timer doubles as the started mark; a second call changes nothing.
    if (timer) return;
    // The list gets a pointer to a member, so it must not read the history once this object is
    // gone.
    if (TrafficList* list = List()) list->SetHistory(&history);
    tap.Listen(true);
    timer = std::make_unique<QTimer>();
    // The connection belongs to the timer, which this object owns, so the captured pointer cannot
    // be used after the timer is destroyed.
    QObject::connect(timer.get(), &QTimer::timeout, [this] { Tick(); });
    timer->start(kTakeIntervalMs);
    UpdateStationChoices();
    ShowStatus();
}

TrafficList* TrafficPageCommands::List() const {
    return dynamic_cast<TrafficList*>(window.FindControl(traffic_page::kTrafficList));
}

HealthTable* TrafficPageCommands::Table() const {
    return dynamic_cast<HealthTable*>(window.FindControl(traffic_page::kHealthTable));
}

void TrafficPageCommands::Tick() {
    // Done before the test for an empty take, so the filter follows the project even when the line
    // is quiet.
    UpdateStationChoices();
    taken.clear();
    // The tap returns how many frames it lost, and they are summed over the whole run; neither
    // Clear nor ResetHealth sets this count back.
    dropped += tap.Take(taken);
    if (taken.empty()) return;
    for (const TrafficFrame& frame : taken) {
        // Counted before the pause is looked at, so pausing the list does not leave gaps in the
        // health figures.
        health.Add(frame);
        if (!paused) {
            history.Append(frame);
            continue;
        }
        // Held back while paused, as many as the history keeps: older ones would be overwritten anyway.
        waiting.push_back(frame);
        // One frame above the capacity pushes out the oldest, so the queue ends each step at the
        // history's capacity or below.
        if (waiting.size() > history.Capacity()) waiting.pop_front();
    }
    if (!paused) {
        if (TrafficList* list = List()) list->OnFramesAdded();
    }
    ShowHealth();
    ShowStatus();
}

bool TrafficPageCommands::OnClick(ui::Control* sender) {
    const QString name = sender->GetName();
    if (name == traffic_page::kClear) {
        Clear();
    } else if (name == traffic_page::kExportCsv) {
        ExportCsv();
    } else if (name == traffic_page::kResetHealth) {
        ResetHealth();
    } else {
        return false;
    }
    return true;
}

bool TrafficPageCommands::OnSelectChanged(ui::Control* sender) {
    const QString name = sender->GetName();
    if (name == traffic_page::kPause) {
        auto* box = dynamic_cast<ui::CheckBox*>(sender);
        // A sender of another type counts as not paused.
        SetPaused(box != nullptr && box->GetCheck());
    } else if (name == traffic_page::kErrorsOnly) {
        ApplyFilter();
    } else {
        return false;
    }
    return true;
}

bool TrafficPageCommands::OnItemSelect(ui::Control* sender) {
    if (sender->GetName() != traffic_page::kStationFilter) return false;
    ApplyFilter();
    return true;
}

void TrafficPageCommands::Clear() {
    history.Clear();
    // Frames held back by a pause go as well, or resuming would bring back traffic from before the
    // clearing. The health figures stay.
    waiting.clear();
    if (TrafficList* list = List()) list->OnCleared();
    ShowStatus();
}

void TrafficPageCommands::ResetHealth() {
    health.Reset();
    ShowHealth();
}

void TrafficPageCommands::SetPaused(bool value) {
    // Without a change there is nothing to replay or redraw.
    if (paused == value) return;
    paused = value;
    if (paused) return;
    // Replayed in the order of arrival and before the next tick can append, so the history stays
    // in time order.
    for (const TrafficFrame& frame : waiting) history.Append(frame);
    waiting.clear();
    if (TrafficList* list = List()) list->OnFramesAdded();
    ShowStatus();
}

void TrafficPageCommands::ApplyFilter() {
    TrafficList* list = List();
    if (list == nullptr) return;
    TrafficList::Filter filter;
    auto* errorsOnly = dynamic_cast<ui::CheckBox*>(window.FindControl(traffic_page::kErrorsOnly));
    filter.errorsOnly = errorsOnly != nullptr && errorsOnly->GetCheck();
    auto* station = dynamic_cast<ui::ComboBox*>(window.FindControl(traffic_page::kStationFilter));
    const int choice = station != nullptr ? station->GetCurSel() : kAllStationsChoice;
    // Row 3 picks stationChoices[2]. Row 0, no selection or a row beyond the choices leaves the
    // station unset, which filters by none.
    if (choice > kAllStationsChoice && choice - 1 < static_cast<int>(stationChoices.size())) {
        filter.station = stationChoices[choice - 1];
    }
    list->SetFilter(filter);
}

void TrafficPageCommands::UpdateStationChoices() {
    std::vector<int32_t> stations;
    for (std::size_t i = 0; i < context.stationList.Count(); ++i) {
        stations.push_back(context.stationList.At(i)->station);
    }
    // This runs five times a second, so the entries are rebuilt only when the stations or their
    // order differ.
    if (stations == stationChoices) return;
    auto* combo = dynamic_cast<ui::ComboBox*>(window.FindControl(traffic_page::kStationFilter));
    // stationChoices is still the old list here, so a later tick tries again once the control is
    // found.
    if (combo == nullptr) return;
    const int chosen = combo->GetCurSel();
    // The chosen address is read from the old list before it is replaced, because the row numbers
    // may mean other stations afterwards.
    const int32_t chosenStation = chosen > kAllStationsChoice && chosen - 1 < static_cast<int>(stationChoices.size())
                                      ? stationChoices[chosen - 1]
                                      : -1;
    // With 3, 5, 8 and row 2 chosen, the station is 5; if 3 leaves, the list becomes 5, 8 and the
    // selection moves to row 1. The entries are removed from the end down to the first one, which
    // belongs to the skin.
    stationChoices = std::move(stations);
    while (combo->GetCount() > kAllStationsChoice + 1) combo->RemoveAt(combo->GetCount() - 1);
    int keep = kAllStationsChoice;
    for (std::size_t i = 0; i < stationChoices.size(); ++i) {
        auto* entry = new ui::ListLabelElement;
        entry->SetText(QString::number(stationChoices[i]));
        combo->Add(entry);
        if (stationChoices[i] == chosenStation) keep = static_cast<int>(i) + 1;
    }
    // If the chosen station is gone, keep is still 0 and the filter falls back to all stations.
    combo->SelectItem(keep);
    // A station that left the project leaves the filter too.
    if (chosenStation >= 0 && keep == kAllStationsChoice) ApplyFilter();
}

void TrafficPageCommands::ShowHealth() {
    std::vector<std::pair<uint8_t, HealthFigures>> rows;
    for (uint8_t station : health.Stations()) rows.emplace_back(station, health.Of(station));
    if (HealthTable* table = Table()) table->Show(rows);
    NetBus* bus = window.GetNetBus();
    if (bus == nullptr) return;
    for (int i = NetBus::kFirstStation; i < bus->GetCount(); ++i) {
        StationIcon* icon = bus->IconAt(i);
        if (icon == nullptr) continue;
        const int32_t address = icon->GetStationAddress();
        // The health is kept by an 8-bit address. The range is tested before the cast, since 257
        // would become 1 and show another station's figures.
        const HealthFigures figures = address >= 0 && address <= 255 ? health.Of(static_cast<uint8_t>(address))
                                                                      : HealthFigures{};
        QString text;
        // With neither an answer nor a missed one there is no rate to show, so a text with the
        // address alone is used.
        if (figures.answers + figures.noAnswers == 0) {
            text = QString::fromStdString(context.languageTexts.Text(TextId::ID_TEXT_LINK_HEALTH_NONE)).arg(address);
        } else {
            // Each arg fills the lowest numbered marker left, so the order here must match the
            // numbering in the text of every language; the last call fills four markers at once.
            text = QString::fromStdString(context.languageTexts.Text(TextId::ID_TEXT_LINK_HEALTH))
                       .arg(address)
                       .arg(figures.answeredPercent)
                       .arg(figures.requests)
                       .arg(figures.answers)
                       .arg(figures.noAnswers)
                       .arg(figures.crcErrors)
                       .arg(figures.exceptions)
                       .arg(Ms(figures.lastUs), Ms(figures.meanUs), Ms(figures.p95Us), Ms(figures.maxUs));
        }
        icon->ShowHealth(figures, text);
    }
}

void TrafficPageCommands::ShowStatus() {
    ui::Control* status = window.FindControl(traffic_page::kStatus);
    if (status == nullptr) return;
    // The three markers are the frames in the history, those held back by a pause, and those the
    // tap lost.
    status->SetText(QString::fromStdString(context.languageTexts.Text(TextId::ID_TEXT_TRAFFIC_STATUS))
                        .arg(history.Size())
                        .arg(waiting.size())
                        .arg(dropped));
}

void TrafficPageCommands::ExportCsv() {
    TrafficList* list = List();
    if (list == nullptr) return;
    // The chooser may run its own event loop, in which ticks go on and the history can change.
    const QString chosen = chooseFile(QStringLiteral("CSV (*.csv)"));
    if (chosen.isEmpty()) return;
    // A name typed without an extension gets ".csv"; one the user typed is kept.
    const QString path = QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".csv") : chosen;
    std::string error;
    // The rows are asked for only now, after the dialog, so they fit the history as it is at
    // writing. Only rows the list shows are written; frames waiting during a pause are not among
    // them.
    if (!WriteFileAtomically(path.toStdString(), TrafficCsvText(history, list->ShownIndices()), &error)) {
        ShowMessageText(context, 0, path + QStringLiteral("\n") + QString::fromStdString(error));
    }
}
