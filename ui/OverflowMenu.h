#pragma once

#include <QPointer>
#include <vector>

#include "ui/MenuWnd.h"

namespace ui {

class Button;

// The menu of a command bar's "»" button: one item per command that did not fit, with the command's
// caption; choosing an item presses that command's button.
class OverflowMenu : public MenuWnd {
public:
    explicit OverflowMenu(std::vector<QPointer<Button>> commands);

    // Builds the items and shows the menu with its top-left corner at the point.
    bool Open(QWidget* owner, const QPoint& screenPoint);
    void Receive(int value) override;

private:
    std::vector<QPointer<Button>> commands;
};

}  // namespace ui
