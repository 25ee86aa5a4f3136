/*
 * Carries out the new, save and load commands of a project and finds out from snapshots whether it
 * holds unsaved changes. New and Load pass a guard and ConfirmLeave before anything changes, then
 * stations arrive through AddStation or through a ProjectLoader. Establish records the file and a
 * snapshot together once a project is created, loaded or written. HasUnsavedChanges compares a new
 * snapshot with the recorded one, and Title takes its mark from the result, so Establish has to
 * run before ShowTitle.
 */
#include "app/ProjectCommands.h"

#include <QDir>
#include <QFileDialog>
#include <memory>
#include <mutex>

#include "app/ApplicationContext.h"
#include "app/CommandGuards.h"
#include "app/MainWindowControls.h"
#include "app/MessageBoxes.h"
#include "app/NewProject.h"
#include "app/ProjectLoader.h"
#include "app/WindowServices.h"
#include "devicedata/DataBaseFolder.h"
#include "devicedata/DeviceDataLoader.h"
#include "devicedata/TextIds.h"
#include "files/ProjectFile.h"
#include "protocol/DriveCodes.h"
#include "ui/PaintManager.h"
#include "views/NetBus.h"
#include "views/ParameterTree.h"

namespace {

constexpr int kNoStationBox = TextId::ID_MSG_NO_STATION;
// Answers of ShowMessageBox that ConfirmLeave acts on: 2 saves first, 4 drops the changes. Every
// other value keeps the project open.
constexpr int kOkAnswer = 2;
constexpr int kDiscardAnswer = 4;
const QString kProjectFilter = QStringLiteral("RZMProj (*.RZMProj)");
const QString kApplicationName = QStringLiteral("DriveDesk");

}  // namespace

ProjectCommands::ProjectCommands(ApplicationContext& context, WindowServices& window, StationHooks hooks)
    : context(context), window(window), hooks(std::move(hooks)) {
    // The lambda keeps this, so the object must stay where it was built. The member is reached
    // through this->window because the plain name would mean the constructor's parameter, which is
    // not captured.
    choosePath = [this](bool save) { return AskWithFileDialog(this->window.DialogOwner(), save); };
}

std::optional<std::filesystem::path> ProjectCommands::AskWithFileDialog(QWidget* owner, bool save) {
    const QString chosen = save ? QFileDialog::getSaveFileName(owner, QString(), QString(), kProjectFilter)
                                : QFileDialog::getOpenFileName(owner, QString(), QString(), kProjectFilter);
    // Qt's file dialogs return an empty string when cancelled; callers get that as no path.
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}

void ProjectCommands::New() {
    // The guard comes before ConfirmLeave, so a refused command does not ask about saving first.
    if (!window.Guards().RequireIdle()) return;
    if (!ConfirmLeave()) return;
    // Taken after ConfirmLeave and before the wizard, so a difference in the stations afterwards
    // comes from the wizard.
    const ProjectState before = Snapshot();
    NewProjectTargets targets{
        context.deviceCatalogue,
        QDir(ui::PaintManager::GetResourcePath()).filePath(QStringLiteral("DeviceList.xml")).toStdString(),
        context.stationList,
        context.newProjectChoice,
        context.newProjectLinkType,
        context.linkType,
        [this](int code) { return ShowMessageBox(context, code); },
        [this](const DeviceDescription& description, int32_t address) {
            // The wizard adds through the member function, so its stations pass the same address
            // check and database load as others added there.
            return AddStation(description, address);
        }};
    OpenModalChild(new NewProject(std::move(targets)), window.DialogOwner(), main_window::kNewProjectWindow);
    Refresh();
    // Stations from the wizard make a new project that has no file yet; a cancelled wizard changes nothing.
    if (Snapshot().stations != before.stations) Establish(std::nullopt);
    ShowTitle();
}

bool ProjectCommands::AddStation(const DeviceDescription& description, int32_t address) {
    // The last gate of every road that adds a station: broadcast and reserved addresses never become one.
    if (!StationAddress::IsStation(address)) {
        ShowMessageBox(context, TextId::ID_MSG_STATION_ADDRESS_INVALID);
        return false;
    }
    auto entry = std::make_unique<StationEntry>(description);
    std::string error;
    // Any result other than 1 is a failure. The entry is not in the list yet, so returning frees
    // it and leaves no half-built station behind.
    if (LoadDeviceDataFile(DataBaseFolder(), description.database, entry.get(), &error) != 1) {
        ShowMessageText(context, 0, QString::fromStdString(error));
        return false;
    }
    entry->SetStation(address);
    StationEntry* added = context.stationList.Append(std::move(entry));
    // The lock covers the change to the bus view, not the file reading above. Without a bus view
    // the station is still listed and the result is true.
    std::lock_guard guard(context.monitorLock);
    if (NetBus* bus = window.GetNetBus()) bus->AddDevice(*added, address);
    return true;
}

bool ProjectCommands::Save() {
    if (context.stationList.Empty()) {
        ShowMessageBox(context, kNoStationBox);
        return false;
    }
    // Both checks run before the dialog, so the user is not asked for a name that could not be
    // used.
    if (!window.Guards().RequireNoLink()) return false;
    const std::optional<std::filesystem::path> chosen = choosePath(true);
    if (!chosen) return false;
    // The path that WithExtension returns is both written and recorded, so the title names the
    // file that was really written.
    const std::filesystem::path file = ProjectFile::WithExtension(*chosen);
    ProjectLoader::Hooks loaderHooks;
    // Capture calls no other hook than this one, so the rest stay empty.
    loaderHooks.monitorStations = hooks.monitorStations;
    ProjectLoader loader(context, window.GetNetBus(), window.Controls(), std::move(loaderHooks));
    std::string error;
    if (!ProjectFile::Write(file, loader.Capture(), &error)) {
        const QString text = QString::fromStdString(context.languageTexts.Text(kNotSavedText));
        ShowMessageText(context, kNotSavedText, text + QLatin1Char('\n') + QString::fromStdString(error));
        return false;
    }
    // The saved file now carries the settings of its link type.
    context.linkSettings.SavedInProject(context.linkType.load());
    // Reached only after a successful write: a failed one returns earlier, and the changes still
    // count as unsaved.
    Establish(file);
    ShowTitle();
    return true;
}

void ProjectCommands::Load() {
    if (!window.Guards().RequireNoLink()) return;
    if (!ConfirmLeave()) return;
    // Open does its own refresh and title; a cancelled dialog falls through to the refresh below.
    if (const std::optional<std::filesystem::path> chosen = choosePath(false)) {
        Open(*chosen);
        return;
    }
    Refresh();
}

bool ProjectCommands::Open(const std::filesystem::path& path) {
    // The hooks are filled by position, so they must keep the order of ProjectLoader::Hooks. The
    // empty one is monitorStations, which loading does not call. The wrapped ones are set even
    // when the page hook inside is empty, so the loader takes its hook branches and the call then
    // does nothing.
    ProjectLoader loader(context, window.GetNetBus(), window.Controls(),
                         {[this](int code) { return ShowMessageBox(context, code); },
                          [this](StationEntry& station) {
                              if (hooks.showParameters) hooks.showParameters(station, TreeTextStyle::TwoBlanks);
                          },
                          [this](int32_t station) {
                              if (hooks.addMonitorGroup) hooks.addMonitorGroup(station);
                          },
                          hooks.clearMonitor,
                          {},
                          [this](int code, const QString& text) { ShowMessageText(context, code, text); }});
    const bool loaded = loader.Load(path);
    // Also runs after a failed load, because Apply can return false when stations have already
    // been replaced.
    Refresh();
    if (loaded) Establish(path);
    ShowTitle();
    return loaded;
}

void ProjectCommands::Refresh() {
    // An empty list gives no first station, and the selection is then left alone.
    if (StationEntry* first = context.stationList.At(0)) context.SelectStation(first->station);
    if (NetBus* bus = window.GetNetBus()) bus->RenumberIcons();
}

ProjectState ProjectCommands::Snapshot() const {
    // Without a monitor page the snapshot counts no monitor groups.
    return ProjectState::Take(context, hooks.monitorStations ? hooks.monitorStations() : std::vector<int32_t>{});
}

void ProjectCommands::Establish(std::optional<std::filesystem::path> file) {
    projectFile = std::move(file);
    saved = Snapshot();
}

bool ProjectCommands::HasUnsavedChanges() const {
    const ProjectState current = Snapshot();
    // A project without a file has saved nothing: whatever it holds is unsaved.
    if (!projectFile) return !current.stations.empty() || !current.monitorStations.empty();
    // No changed flag is kept: the state is taken afresh on each call, so a change that is undone
    // clears the mark once the two states are equal again.
    return current != saved;
}

QString ProjectCommands::Title() const {
    // stem() drops the last extension: pump.RZMProj with unsaved changes gives "pump* —
    // DriveDesk".
    const QString name = projectFile ? QString::fromStdString(projectFile->stem().string())
                                     : QString::fromStdString(context.languageTexts.Text(kUntitledText));
    const QString mark = HasUnsavedChanges() ? QStringLiteral("*") : QString();
    return name + mark + QStringLiteral(" \u2014 ") + kApplicationName;
}

void ProjectCommands::ShowTitle() {
    window.ShowProjectTitle(Title());
}

bool ProjectCommands::ConfirmLeave() {
    if (!HasUnsavedChanges()) return true;
    const int answer = ShowMessageBox(context, kSaveChangesText);
    // Save applies its own conditions: an empty station list, a refused guard, a cancelled dialog
    // or a failed write returns false here, and the caller must not go on.
    if (answer == kOkAnswer) return Save();
    // Only "Don't save" drops the changes; Cancel, Esc, Alt+F4 and the box's close button return to the
    // window with the project as it is.
    return answer == kDiscardAnswer;
}
