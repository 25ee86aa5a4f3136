#pragma once

#include <optional>

#include "comm/LinkTiming.h"

class ApplicationContext;
class ProjectCommands;
class WindowServices;

// "Scan bus" of the bus view's area menu: with the link open, opens the scan dialog on it and adds the
// stations the user keeps to the project. The bus view's polling rests while a scan runs, so the two do
// not share the line, and the link waits a short time for each address without resending (an empty
// address costs that time alone); its own timing comes back when the scan ends.
class ScanBusCommand {
public:
    ScanBusCommand(ApplicationContext& context, WindowServices& window, ProjectCommands& projects)
        : context(context), window(window), projects(projects) {}

    void Open();

    // How long a scan waits for each address; a drive answers a one-register read well within it.
    static constexpr int kScanTimeoutMs = 100;

private:
    void PausePolling(bool pause);
    void UseScanTiming(bool scanning);

    ApplicationContext& context;
    WindowServices& window;
    ProjectCommands& projects;
    std::optional<LinkTiming> savedTiming;
};
