#pragma once

class ApplicationContext;
class ProjectCommands;
class WindowServices;

// "Scan bus" of the bus view's area menu: with the link open, opens the scan dialog on it and adds the
// stations the user keeps to the project. The bus view's polling rests while a scan runs, so the two do
// not share the line.
class ScanBusCommand {
public:
    ScanBusCommand(ApplicationContext& context, WindowServices& window, ProjectCommands& projects)
        : context(context), window(window), projects(projects) {}

    void Open();

private:
    void PausePolling(bool pause);

    ApplicationContext& context;
    WindowServices& window;
    ProjectCommands& projects;
    bool pollingPaused = false;
};
