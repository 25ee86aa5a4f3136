#include "app/ProjectCommands.h"

#include <QFileDialog>

#include "app/ApplicationContext.h"
#include "app/MainFrameWnd.h"
#include "app/MessageBoxes.h"
#include "app/MonitorPageCommands.h"
#include "app/ParameterCommands.h"
#include "app/ProjectLoader.h"
#include "files/ProjectFile.h"
#include "views/NetBus.h"

namespace {

constexpr int kNoStationBox = 16;
const QString kProjectFilter = QStringLiteral("RZMProj (*.RZMProj)");

}  // namespace

ProjectCommands::ProjectCommands(ApplicationContext& context, MainFrameWnd& window)
    : context(context), window(window) {
    choosePath = [this](bool save) { return AskWithFileDialog(this->window, save); };
}

std::optional<std::filesystem::path> ProjectCommands::AskWithFileDialog(MainFrameWnd& window, bool save) {
    const QString chosen = save ? QFileDialog::getSaveFileName(&window, QString(), QString(), kProjectFilter)
                                : QFileDialog::getOpenFileName(&window, QString(), QString(), kProjectFilter);
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}

void ProjectCommands::Save() {
    if (context.stationList.Empty()) {
        ShowMessageBox(context, kNoStationBox);
        return;
    }
    if (!window.Guards().RequireNoLink()) return;
    const std::optional<std::filesystem::path> chosen = choosePath(true);
    if (!chosen) return;
    ProjectLoader::Hooks hooks;
    hooks.monitorStations = [this] { return window.MonitorPage().GroupStations(); };
    ProjectLoader loader(context, window.GetNetBus(), window.GetPaintManager(), std::move(hooks));
    ProjectFile::Write(ProjectFile::WithExtension(*chosen), loader.Capture());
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
    ProjectLoader loader(
        context, window.GetNetBus(), window.GetPaintManager(),
        {[this](int code) { return ShowMessageBox(context, code); },
         [this](const QString& text) { ShowMessageText(context, 0, text); },
         [this](StationEntry& station) { window.ParameterArea().LoadStationParameters(station); },
         [this](int32_t station) { window.MonitorPage().AddGroup(station); },
         [this] { window.MonitorPage().RemoveAllGroups(); },
         {}});
    const bool loaded = loader.Load(path);
    Refresh();
    return loaded;
}

void ProjectCommands::Refresh() {
    if (StationEntry* first = context.stationList.At(0)) context.SelectStation(first->station);
    if (NetBus* bus = window.GetNetBus()) bus->RenumberIcons();
}
