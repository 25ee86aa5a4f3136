#pragma once

#include <QString>

class CommandGuards;
class MonitorNet;
class NetBus;
class QWidget;

namespace ui {
class Control;
class PaintManager;
}  // namespace ui

// What the command handlers need of the main window: its controls by name, the owner of the dialogs
// they open, the checks the commands share, the two views and the page shown. The main window is the
// one implementation; the handlers reach each other only through the hooks it gives them.
class WindowServices {
public:
    virtual ~WindowServices() = default;

    // The window's controls, found by name (a control may be gone).
    virtual ui::PaintManager& Controls() = 0;
    ui::Control* FindControl(const QString& name);
    virtual void SetEnabledOf(const QString& name, bool enabled) = 0;
    // The parent of the dialogs and file choosers a handler opens.
    virtual QWidget* DialogOwner() = 0;
    virtual CommandGuards& Guards() = 0;
    // The views, none before the skin has built them.
    virtual NetBus* GetNetBus() const = 0;
    virtual MonitorNet* GetMonitorNet() const = 0;
    // The index of the page shown (bus 0, parameters 1, monitor 2, waveform 3), or -1 without pages.
    virtual int ShownPage() = 0;
    // Shows the open project's title in the title bar and as the window title.
    virtual void ShowProjectTitle(const QString& title) = 0;
};
