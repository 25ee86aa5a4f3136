/*
 * Looks controls up afresh on each call, through whatever manager Controls() returns.
 */
#include "app/WindowServices.h"

#include "ui/PaintManager.h"

ui::Control* WindowServices::FindControl(const QString& name) {
    return Controls().FindControl(name);
}
