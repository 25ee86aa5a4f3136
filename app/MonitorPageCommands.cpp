/*
 * Turns clicks and focus changes on the monitor page into run commands, setting writes, sampling,
 * exports and fault list actions, and keeps the context's monitor groups in step with those in the
 * view. ConnectView installs the hooks that do this bookkeeping, so it has to run before groups
 * are added. OnClick matches page buttons by name first, then buttons inside groups by their place
 * in the control tree. Whatever goes to a drive passes the open-link guard first. Building and
 * removing groups happens under the context's monitor lock.
 */
#include "app/MonitorPageCommands.h"

#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <mutex>

#include "app/ApplicationContext.h"
#include "app/CommandGuards.h"
#include "app/MessageBoxes.h"
#include "app/MonitorPageControls.h"
#include "app/WindowServices.h"
#include "devicedata/TextIds.h"
#include "devicedata/ValueFormat.h"
#include "files/AtomicFile.h"
#include "layers/MonitorLayerThread.h"
#include "ui/Container.h"
#include "ui/Edit.h"
#include "ui/PaintManager.h"
#include "ui/Progress.h"
#include "views/FaultList.h"
#include "views/InventerMonitorGroup.h"
#include "views/MonitorList.h"
#include "views/MonitorNet.h"
#include "views/NetBus.h"
#include "views/WaveformChart.h"

namespace {

constexpr int kInverterGroup = 1;

// Walks up from the control, which itself counts, to the nearest one of type T. Null comes back
// when there is none or when the start is null.
template <typename T>
T* Ancestor(ui::Control* control) {
    for (ui::Control* up = control; up != nullptr; up = up->GetParent()) {
        if (auto* found = dynamic_cast<T*>(up)) return found;
    }
    return nullptr;
}

// The leading decimal integer of a text, the way a C reader takes it: blanks, a sign and the digits
// that follow; "100x" is 100, a text without leading digits 0.
int32_t LeadingInteger(const QString& text) {
    const QString trimmed = text.trimmed();
    int at = 0;
    bool negative = false;
    // One sign at most is taken, and it must touch the digits: "-5" is -5, while "--5" and "- 5"
    // both give 0.
    if (at < trimmed.size() && (trimmed[at] == u'+' || trimmed[at] == u'-')) negative = trimmed[at++] == u'-';
    int64_t value = 0;
    for (; at < trimmed.size() && trimmed[at] >= u'0' && trimmed[at] <= u'9'; ++at) {
        value = value * 10 + (trimmed[at].unicode() - u'0');
        // Pins the running value one above INT32_MAX, so long inputs cannot overflow 64 bits and
        // "-2147483648" still comes out exact. "99999999999" is pinned at 2147483648 and the clamp
        // below makes it 2147483647.
        if (value > INT32_MAX) value = int64_t{INT32_MAX} + 1;
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The decimal integer an edit of the sampling panel holds, when the edit exists.
std::optional<int32_t> EditNumber(WindowServices& window, QLatin1String name) {
    // Only an absent control gives nullopt; an empty edit reads as 0.
    ui::Control* edit = window.FindControl(name);
    if (edit == nullptr) return std::nullopt;
    return LeadingInteger(edit->GetText());
}

}  // namespace

MonitorPageCommands::MonitorPageCommands(ApplicationContext& context, WindowServices& window)
    : context(context), window(window), commands(context.Parts(), context.samplingContext) {
    chooseFile = [this](const QString& filter) {
        // Qt's own dialog, so screen readers (and the window tests) can fill in the name.
        QFileDialog dialog(this->window.DialogOwner(), QString(), QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAccessibleDescription(monitor_page::kExportFileDialog);
        // An empty name stands for a cancelled dialog, and both exports stop on it.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().constFirst();
    };
}

MonitorNet* MonitorPageCommands::View() const {
    return window.GetMonitorNet();
}

// The hooks capture this object, so it must outlive the view's use of them.
void MonitorPageCommands::ConnectView(MonitorNet* view) {
    if (view == nullptr) return;
    MonitorNet::GroupHooks hooks;
    // Registers the new group with the context: its state rows, its value rows and the station's
    // alarm word. The id that Add returns is stored in the group, because the removal and poll
    // hooks find the registration by it.
    hooks.onAdded = [this](InventerMonitorGroup* group) {
        std::vector<MonitorStateRow> stateRows;
        for (MonitorListElement* row : group->Rows(group->StateWordList())) {
            stateRows.push_back({row->GetRegisterAddress(), row->GetBitMask(), row->GetTestKind()});
        }
        std::vector<MonitorValueRow> valueRows;
        for (MonitorListElement* row : group->Rows(group->ValueList())) {
            valueRows.push_back({row->GetRegisterAddress(), row->IsPolled()});
        }
        group->SetGroupId(context.monitorGroups.Add(group->GetStationAddress(), std::move(stateRows),
                                                    std::move(valueRows), AlarmOf(group->GetStationAddress())));
        ShowHintUnlessMonitored(nullptr);
    };
    // The leaving group is passed on so that it does not count as monitored, whether or not the
    // view still lists it at this moment.
    hooks.onRemoved = [this](InventerMonitorGroup* group) {
        context.monitorGroups.Remove(group->GetGroupId());
        ShowHintUnlessMonitored(group);
    };
    hooks.onPollChanged = [this](InventerMonitorGroup* group, int valueRow, bool polled) {
        context.monitorGroups.SetPolled(group->GetGroupId(), valueRow, polled);
    };
    // Selecting the station always happens; the bus view is touched only when highlighting is
    // asked for and that view exists.
    hooks.onSelect = [this](int32_t station, bool highlight) {
        context.SelectStation(station);
        if (!highlight) return;
        if (NetBus* bus = window.GetNetBus()) bus->HighlightStation(station);
    };
    view->SetGroupHooks(std::move(hooks));
}

// Shows the hint when no group other than the leaving one remains. With one group that is leaving
// the hint appears; with two, one of them leaving, it stays hidden. Null means nobody is leaving.
void MonitorPageCommands::ShowHintUnlessMonitored(const InventerMonitorGroup* leaving) {
    ui::Control* hint = window.FindControl(monitor_page::kMonitorPageHint);
    MonitorNet* view = View();
    if (hint == nullptr || view == nullptr) return;
    const std::vector<InventerMonitorGroup*> groups = view->Groups();
    const bool monitored = std::any_of(groups.begin(), groups.end(),
                                       [leaving](const InventerMonitorGroup* group) { return group != leaving; });
    hint->SetVisible(!monitored);
}

bool MonitorPageCommands::OnClick(ui::Control* sender) {
    if (sender == nullptr) return false;
    const QString name = sender->GetName();
    if (name == monitor_page::kStartSample) {
        StartSample();
        return true;
    }
    if (name == monitor_page::kCancelSample) {
        CancelSample();
        return true;
    }
    if (name == monitor_page::kResetWaveZoom) {
        if (WaveformChart* chart = Chart()) chart->ResetZoom();
        return true;
    }
    if (name == monitor_page::kFaultHistoryClear) {
        ClearFaults();
        return true;
    }
    if (name == monitor_page::kFaultHistoryExportCsv) {
        ExportFaults();
        return true;
    }
    if (name == monitor_page::kExportWavePng || name == monitor_page::kExportWaveCsv) {
        Export(name == monitor_page::kExportWavePng);
        return true;
    }
    // True means the click is used up. RunControl claims its buttons even when it sends nothing,
    // so SettingWrite sees only what is not a run button.
    return RunControl(sender) || SettingWrite(sender);
}

// A run button is known by the user data of its parent, and the monitor group is the parent's
// parent. Once the marker matches, the result is true on every path, including a closed link or an
// unknown station.
bool MonitorPageCommands::RunControl(ui::Control* sender) {
    ui::Control* parent = sender->GetParent();
    if (parent == nullptr || parent->GetUserData() != monitor_page::kRunControlGroup) return false;
    auto* group = dynamic_cast<InventerMonitorGroup*>(parent->GetParent());
    if (!window.Guards().RequireOpenLink()) return true;
    if (group == nullptr) return true;
    const int position = group->RunCommandIndex(sender);
    // The station entry supplies the device data from which the command is made, so a station no
    // longer in the list gets nothing.
    const StationEntry* station = context.stationList.Find(group->GetStationAddress());
    if (position < 0 || station == nullptr) return true;
    // A button beyond the device's run commands sends nothing.
    commands.SendRunCommand(station->Data(), static_cast<uint32_t>(group->GetStationAddress()), position);
    return true;
}

// Only the write button of a setting row counts; a click on another child of the row returns false
// and stays unhandled.
bool MonitorPageCommands::SettingWrite(ui::Control* sender) {
    auto* row = dynamic_cast<MonitorListElement*>(sender->GetParent());
    if (row == nullptr || row->GetKind() != MonitorListElement::Kind::kSetting ||
        row->GetItemAt(MonitorListElement::kWriteChild) != sender) {
        return false;
    }
    if (!window.Guards().RequireOpenLink()) return true;
    // Searched upward instead of taking a fixed parent, because the row lies in a list inside the
    // group.
    auto* group = Ancestor<InventerMonitorGroup>(row);
    if (group != nullptr) WriteSetting(*row, group->GetStationAddress());
    return true;
}

// Leaving a setting's edit checks and tidies its text but sends nothing, so no open link is
// needed. Edits elsewhere return false.
bool MonitorPageCommands::OnKillFocus(ui::Control* sender) {
    auto* edit = dynamic_cast<ui::Edit*>(sender);
    if (edit == nullptr) return false;
    auto* row = dynamic_cast<MonitorListElement*>(edit->GetParent());
    if (row == nullptr || row->GetKind() != MonitorListElement::Kind::kSetting ||
        row->GetItemAt(MonitorListElement::kEditChild) != edit) {
        return false;
    }
    CheckSetting(row->GetFormatCode(), *edit, row->GetLowerLimit(), row->GetUpperLimit());
    return true;
}

// Shared by focus loss and the write button, so both apply the same format and limits. The raw
// number is returned only for accepted text; otherwise the result is empty and the edit shows the
// reason.
std::optional<int32_t> MonitorPageCommands::CheckSetting(const std::string& formatCode, ui::Edit& edit,
                                                         int32_t lowerLimit, int32_t upperLimit) {
    const std::string text = edit.GetText().trimmed().toStdString();
    const MonitorCommands::SettingValue value =
        MonitorCommands::CheckSettingText(formatCode, text, lowerLimit, upperLimit);
    // The box shows the tidied value, or why nothing may be sent.
    const QString shown = QString::fromStdString(value.shown);
    // Compared with the untrimmed text, so " 50 " is replaced when the tidied form is "50", while
    // an edit that already matches is left alone.
    if (edit.GetText() != shown) edit.SetText(shown);
    if (!value.ok) return std::nullopt;
    return value.raw;
}

// Checks the text again instead of relying on an earlier focus loss, so the value sent is the one
// in the edit now. The caller has already made sure of the link.
void MonitorPageCommands::WriteSetting(MonitorListElement& row, int32_t station) {
    auto* edit = dynamic_cast<ui::Edit*>(row.GetItemAt(MonitorListElement::kEditChild));
    if (edit == nullptr) return;
    const std::optional<int32_t> raw =
        CheckSetting(row.GetFormatCode(), *edit, row.GetLowerLimit(), row.GetUpperLimit());
    if (raw) commands.SendSettingWrite(static_cast<uint32_t>(station), row.GetRegisterAddress(), *raw);
}

// Collects the sampling panel and starts a run for the selected station. An edit that does not
// exist leaves its setting unset, which differs from an empty one, read as 0.
void MonitorPageCommands::StartSample() {
    if (!window.Guards().RequireOpenLink()) return;
    MonitorCommands::SamplingSettings settings;
    settings.rate = EditNumber(window, monitor_page::kSampleRate);
    settings.sampleCount = EditNumber(window, monitor_page::kSampleCount);
    std::optional<int32_t> channels[std::size(monitor_page::kChannelEdits)];
    for (size_t c = 0; c < std::size(channels); ++c) channels[c] = EditNumber(window, monitor_page::kChannelEdits[c]);
    // Channels are handed over in pairs, so one absent edit drops its whole pair: with "3" and "7"
    // in the first two edits the pair is (3, 7), and without the fourth edit channels34 stays
    // unset even if the third holds a number.
    if (channels[0] && channels[1]) settings.channels12 = std::make_pair(*channels[0], *channels[1]);
    if (channels[2] && channels[3]) settings.channels34 = std::make_pair(*channels[2], *channels[3]);
    if (auto* progress = dynamic_cast<ui::Progress*>(window.FindControl(monitor_page::kSampleProgress)))
        progress->SetValue(0);
    commands.StartSample(settings, context.SelectedStation());
    // Woken after the request is in place, so the layer finds it when it runs.
    context.WakeMonitorLayer();
    // Blocks a second start during a run; CancelSample enables the button again.
    window.SetEnabledOf(monitor_page::kStartSample, false);
}

void MonitorPageCommands::CancelSample() {
    if (!window.Guards().RequireOpenLink()) return;
    commands.CancelSample();
    // Back in normal operation the layer polls again; it may be asleep until told.
    context.WakeMonitorLayer();
    window.SetEnabledOf(monitor_page::kStartSample, true);
}

// Looked up afresh on each use, since the current waveform can change. Callers must expect null.
WaveformChart* MonitorPageCommands::Chart() const {
    auto* area = dynamic_cast<ui::Container*>(window.FindControl(monitor_page::kWaveArea));
    return area != nullptr ? CurrentWaveform(*area) : nullptr;
}

// The format follows the button, not the typed extension: "wave" becomes "wave.png" for a picture,
// but "wave.txt" keeps its name and still receives PNG data. A name such as "run1.5" counts as
// having an extension and gets none added.
void MonitorPageCommands::Export(bool picture) {
    WaveformChart* chart = Chart();
    if (chart == nullptr) return;
    const QString chosen = chooseFile(picture ? QStringLiteral("PNG (*.png)") : QStringLiteral("CSV (*.csv)"));
    if (chosen.isEmpty()) return;
    // A name typed without an extension gets the one of the format; one the user typed is kept.
    const QString path = QFileInfo(chosen).suffix().isEmpty()
                             ? chosen + (picture ? QStringLiteral(".png") : QStringLiteral(".csv"))
                             : chosen;
    QString error;
    const bool written = picture ? chart->ExportPng(path, &error) : chart->ExportCsv(path, &error);
    if (!written) ShowMessageText(context, 0, path + QStringLiteral("\n") + error);
}

// Builds what the fault watch of a new group needs from the station's first alarm word. Null, for
// a station not in the list or a device without alarm words, registers the group without an alarm.
std::shared_ptr<const MonitorAlarm> MonitorPageCommands::AlarmOf(int32_t station) const {
    const StationEntry* entry = context.stationList.Find(station);
    if (entry == nullptr) return nullptr;
    const AlarmWordRecord* record = entry->Data().alarmWords.At(0);
    if (record == nullptr) return nullptr;
    auto alarm = std::make_shared<MonitorAlarm>();
    alarm->registerAddress = static_cast<uint32_t>(record->registerAddress);
    // A database without a mask means the whole register.
    alarm->mask = record->mask != 0 ? static_cast<uint16_t>(record->mask & 0xFFFF) : uint16_t{0xFFFF};
    alarm->wording.texts = entry->Data().FaultTexts();
    alarm->wording.cleared = context.languageTexts.Text(TextId::ID_TEXT_FAULT_CLEARED);
    alarm->wording.unknown = context.languageTexts.Text(TextId::ID_TEXT_FAULT_UNKNOWN);
    return alarm;
}

FaultList* MonitorPageCommands::Faults() const {
    return dynamic_cast<FaultList*>(window.FindControl(monitor_page::kFaultHistory));
}

// Needs both the list control and the monitor layer; if either does not exist yet, nothing is
// connected and the call has to be repeated later.
void MonitorPageCommands::ConnectFaultList() {
    FaultList* list = Faults();
    MonitorLayerThread* layer = context.MonitorLayer();
    if (list != nullptr && layer != nullptr) list->SetHistory(layer->Faults());
}

void MonitorPageCommands::ClearFaults() {
    // The history is emptied before the list refreshes, otherwise the list would draw the old
    // entries again.
    if (MonitorLayerThread* layer = context.MonitorLayer()) layer->Faults()->Clear();
    if (FaultList* list = Faults()) list->Refresh();
}

void MonitorPageCommands::ExportFaults() {
    MonitorLayerThread* layer = context.MonitorLayer();
    // Checked before the dialog, so no name is asked for when there is no history to write.
    if (layer == nullptr) return;
    const QString chosen = chooseFile(QStringLiteral("CSV (*.csv)"));
    if (chosen.isEmpty()) return;
    // A name typed without an extension gets ".csv"; one the user typed is kept.
    const QString path = QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".csv") : chosen;
    std::string error;
    // The entries are read after the dialog closes, so faults recorded while it was open are
    // exported too.
    if (!WriteFileAtomically(path.toStdString(), FaultCsvText(layer->Faults()->Entries()), &error)) {
        ShowMessageText(context, 0, path + QStringLiteral("\n") + QString::fromStdString(error));
    }
}

// Returns what the view's builder returns, or 0 without a view. It does not look for an existing
// group of the station; AddStationOnce does that.
int MonitorPageCommands::AddGroup(int32_t station) {
    MonitorNet* view = View();
    if (view == nullptr) return 0;
    // Held for the whole build, so code that takes the same lock never meets a half-built group.
    std::lock_guard guard(context.monitorLock);
    return view->BuildMonitorGroup(kInverterGroup, station);
}

// False when there is no view, when the station already has a group, or when it is not in the
// station list.
bool MonitorPageCommands::AddStationOnce(int32_t station) {
    MonitorNet* view = View();
    if (view == nullptr || view->FindGroup(station) != nullptr ||
        context.stationList.Find(station) == nullptr)
        return false;
    AddGroup(station);
    return true;
}

bool MonitorPageCommands::RemoveStation(int32_t station) {
    MonitorNet* view = View();
    if (view == nullptr) return false;
    // The same lock as for building, so a group cannot disappear while another holder of the lock
    // is working with it.
    std::lock_guard guard(context.monitorLock);
    return view->RemoveGroupOf(station);
}

void MonitorPageCommands::RemoveAllGroups() {
    MonitorNet* view = View();
    if (view == nullptr) return;
    std::lock_guard guard(context.monitorLock);
    view->RemoveAllGroups();
}

// Clears first so that no station ends up with two groups: with stations 1 and 2 listed and 2
// already shown, the page ends with one group for each. The lock is taken anew for each step, so
// other threads can get in between and see a partly filled page.
void MonitorPageCommands::MonitorAll() {
    RemoveAllGroups();
    for (const auto& entry : context.stationList) {
        AddGroup(entry->station);
    }
}

// Follows the order of the view's groups, and is empty without a view.
std::vector<int32_t> MonitorPageCommands::GroupStations() const {
    std::vector<int32_t> stations;
    if (MonitorNet* view = View()) {
        for (InventerMonitorGroup* group : view->Groups()) stations.push_back(group->GetStationAddress());
    }
    return stations;
}
