#pragma once

#include <QPointer>
#include <vector>

#include "ui/HorizontalLayout.h"

namespace ui {

class Button;

// A row of command buttons that never hides a command: when the buttons do not fit, those that do
// not are taken off the row and a "»" button at its right end lists them in a menu. Spacers give up
// their room first.
class CommandBar : public HorizontalLayout {
public:
    CommandBar();

    QString GetClass() const override { return QStringLiteral("CommandBarUI"); }

    // The commands currently moved into the "»" menu, in row order.
    std::vector<Button*> GetOverflowCommands() const;
    Button* GetOverflowButton() const { return overflowButton; }
    // Opens the "»" menu below its button.
    void ShowOverflowMenu();

    // Name of the "»" button (its accessible description).
    static constexpr const char* kOverflowButtonName = "MoreCommands";

protected:
    void LayoutChildren() override;

private:
    Button* overflowButton;
    std::vector<QPointer<Button>> overflow;
};

}  // namespace ui
