#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/ProjectState.h"
#include "app/StationHooks.h"
#include "devicedata/TextIds.h"

class ApplicationContext;
struct DeviceDescription;
class QString;
class QWidget;
class WindowServices;

// "NewProject", "SaveProject", "LoadProject" and the refresh after a new or loaded project. Knows which
// project is open (its file, none for a new one) and whether it has changes that are not saved yet.
class ProjectCommands {
public:
    // Asks the user for a project file; none when cancelled. save: a name to write, else an existing file.
    using PathChooser = std::function<std::optional<std::filesystem::path>(bool save)>;

    // hooks: the parameter and monitor pages a project fills and saves.
    ProjectCommands(ApplicationContext& context, WindowServices& window, StationHooks hooks);

    void SetPathChooser(PathChooser chooser) { choosePath = std::move(chooser); }

    // Opens the new-project wizard, then refreshes.
    void New();
    // True when the project was written.
    bool Save();
    void Load();
    // Opens a project without asking (the command line); false when it was not loaded.
    bool Open(const std::filesystem::path& path);
    // Adds a station of the model with the address, its device database loaded, and its icon; false
    // (with a message) when the database could not be loaded.
    bool AddStation(const DeviceDescription& description, int32_t address);
    // Selects the first station and numbers the icons.
    void Refresh();

    // Whether the project holds something a save would keep that its file does not (a new project:
    // any station or monitor group).
    bool HasUnsavedChanges() const;
    // The window title: the project's name (its file name without extension, or "Untitled"), marked
    // "*" while there are unsaved changes.
    QString Title() const;
    // Shows the title in the window.
    void ShowTitle();
    // Before the project is left: with unsaved changes, asks whether to save them. True when the caller
    // may go on (saved, or the user chose not to); false when the save failed or the box was closed.
    bool ConfirmLeave();

private:
    // The project could not be written; why follows the text.
    static constexpr int kNotSavedText = TextId::ID_MSG_PROJECT_NOT_SAVED;

    static constexpr int kUntitledText = TextId::ID_UNTITLED_PROJECT;
    static constexpr int kSaveChangesText = TextId::ID_MSG_SAVE_CHANGES;

    static std::optional<std::filesystem::path> AskWithFileDialog(QWidget* owner, bool save);
    ProjectState Snapshot() const;
    // The project now is the file's (none: a new project), and what it holds is saved there.
    void Establish(std::optional<std::filesystem::path> file);

    ApplicationContext& context;
    WindowServices& window;
    StationHooks hooks;
    PathChooser choosePath;
    std::optional<std::filesystem::path> projectFile;
    ProjectState saved;
};
