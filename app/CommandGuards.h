#pragma once

class ApplicationContext;

namespace ui {
class PaintManager;
}

// The checks the main window's commands share. Each lets the command go on (true) or shows one
// message box and ends it (false).
class CommandGuards {
public:
    CommandGuards(ApplicationContext& context, ui::PaintManager& manager)
        : context(context), manager(manager) {}

    // The link of the current link type is open (types other than 1, 2, 3 always pass);
    // otherwise message box 9 (serial) or 10 (CAN, USB).
    bool RequireOpenLink();
    // No link device is open; otherwise 6 (serial), 5 (CAN) or usbCode (USB: 5, or 25 for the
    // language switch and the removal of one device).
    bool RequireNoLink(int usbCode = 5);
    // No parameter operation runs ("ReadAllParam" missing or enabled); otherwise message box 19.
    bool RequireIdle();

private:
    ApplicationContext& context;
    ui::PaintManager& manager;
};
