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
#include "ui/PaintManager.h"
#include "views/NetBus.h"
#include "views/ParameterTree.h"

namespace {

constexpr int kNoStationBox = TextId::ID_MSG_NO_STATION;
const QString kProjectFilter = QStringLiteral("RZMProj (*.RZMProj)");

}  // namespace

ProjectCommands::ProjectCommands(ApplicationContext& context, WindowServices& window, StationHooks hooks)
    : context(context), window(window), hooks(std::move(hooks)) {
    choosePath = [this](bool save) { return AskWithFileDialog(this->window.DialogOwner(), save); };
}

std::optional<std::filesystem::path> ProjectCommands::AskWithFileDialog(QWidget* owner, bool save) {
    const QString chosen = save ? QFileDialog::getSaveFileName(owner, QString(), QString(), kProjectFilter)
                                : QFileDialog::getOpenFileName(owner, QString(), QString(), kProjectFilter);
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}

void ProjectCommands::New() {
    if (!window.Guards().RequireIdle()) return;
    NewProjectTargets targets{
        context.deviceCatalogue,
        QDir(ui::PaintManager::GetResourcePath()).filePath(QStringLiteral("DeviceList.xml")).toStdString(),
        context.stationList,
        context.newProjectChoice,
        context.newProjectLinkType,
        context.linkType,
        [this](int code) { return ShowMessageBox(context, code); },
        [this](const DeviceDescription& description, int32_t address) {
            return AddStation(description, address);
        }};
    OpenModalChild(new NewProject(std::move(targets)), window.DialogOwner(), main_window::kNewProjectWindow);
    Refresh();
}

bool ProjectCommands::AddStation(const DeviceDescription& description, int32_t address) {
    auto entry = std::make_unique<StationEntry>(description);
    std::string error;
    if (LoadDeviceDataFile(DataBaseFolder(), description.database, entry.get(), &error) != 1) {
        ShowMessageText(context, 0, QString::fromStdString(error));
        return false;
    }
    entry->SetStation(address);
    StationEntry* added = context.stationList.Append(std::move(entry));
    std::lock_guard guard(context.monitorLock);
    if (NetBus* bus = window.GetNetBus()) bus->AddDevice(*added, address);
    return true;
}

void ProjectCommands::Save() {
    if (context.stationList.Empty()) {
        ShowMessageBox(context, kNoStationBox);
        return;
    }
    if (!window.Guards().RequireNoLink()) return;
    const std::optional<std::filesystem::path> chosen = choosePath(true);
    if (!chosen) return;
    ProjectLoader::Hooks loaderHooks;
    loaderHooks.monitorStations = hooks.monitorStations;
    ProjectLoader loader(context, window.GetNetBus(), window.Controls(), std::move(loaderHooks));
    std::string error;
    if (!ProjectFile::Write(ProjectFile::WithExtension(*chosen), loader.Capture(), &error)) {
        const QString text = QString::fromStdString(context.languageTexts.Text(kNotSavedText));
        ShowMessageText(context, kNotSavedText, text + QLatin1Char('\n') + QString::fromStdString(error));
        return;
    }
    // The saved file now carries the settings of its link type.
    context.linkSettings.SavedInProject(context.linkType.load());
}

void ProjectCommands::Load() {
    if (!window.Guards().RequireNoLink()) return;
    if (const std::optional<std::filesystem::path> chosen = choosePath(false)) {
        Open(*chosen);
        return;
    }
    Refresh();
}

bool ProjectCommands::Open(const std::filesystem::path& path) {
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
    Refresh();
    return loaded;
}

void ProjectCommands::Refresh() {
    if (StationEntry* first = context.stationList.At(0)) context.SelectStation(first->station);
    if (NetBus* bus = window.GetNetBus()) bus->RenumberIcons();
}
