#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/StationHooks.h"
#include "devicedata/TextIds.h"

class ApplicationContext;
struct DeviceDescription;
class QWidget;
class WindowServices;

// "NewProject", "SaveProject", "LoadProject" and the refresh after a new or loaded project.
class ProjectCommands {
public:
    // Asks the user for a project file; none when cancelled. save: a name to write, else an existing file.
    using PathChooser = std::function<std::optional<std::filesystem::path>(bool save)>;

    // hooks: the parameter and monitor pages a project fills and saves.
    ProjectCommands(ApplicationContext& context, WindowServices& window, StationHooks hooks);

    void SetPathChooser(PathChooser chooser) { choosePath = std::move(chooser); }

    // Opens the new-project wizard, then refreshes.
    void New();
    void Save();
    void Load();
    // Opens a project without asking (the command line); false when it was not loaded.
    bool Open(const std::filesystem::path& path);
    // Adds a station of the model with the address, its device database loaded, and its icon; false
    // (with a message) when the database could not be loaded.
    bool AddStation(const DeviceDescription& description, int32_t address);
    // Selects the first station and numbers the icons.
    void Refresh();

private:
    // The project could not be written; why follows the text.
    static constexpr int kNotSavedText = TextId::ID_MSG_PROJECT_NOT_SAVED;

    static std::optional<std::filesystem::path> AskWithFileDialog(QWidget* owner, bool save);

    ApplicationContext& context;
    WindowServices& window;
    StationHooks hooks;
    PathChooser choosePath;
};
