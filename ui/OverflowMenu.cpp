/*
 * Open writes a skin with one item per command, in the order of the vector, so an item's position
 * is also its command's index. Receive turns the value back into that index and queues the
 * button's activation, then hands the value on to the base menu. Buttons are held weakly, as they
 * may go while the menu is open.
 */
#include "ui/OverflowMenu.h"

#include <QFontMetrics>
#include <algorithm>

#include "ui/Button.h"

namespace ui {

namespace {
constexpr int kItemMargin = 48;
constexpr int kMinimumWidth = 140;
}  // namespace

OverflowMenu::OverflowMenu(std::vector<QPointer<Button>> commands) : commands(std::move(commands)) {}

bool OverflowMenu::Open(QWidget* owner, const QPoint& screenPoint) {
    int width = kMinimumWidth;
    QString items;
    for (size_t i = 0; i < commands.size(); ++i) {
        const Button* button = commands[i].data();
        // A button that is gone still gets an item, blank and disabled, which keeps later
        // positions matched to their commands.
        const QString caption = button ? button->GetText() : QString();
        if (button)
            width = std::max(width, QFontMetrics(button->font()).horizontalAdvance(caption) + kItemMargin);
        // Escaping keeps quotes and angle brackets in a caption from breaking the markup.
        items += QStringLiteral("<MenuElement name=\"%1\" text=\"%2\" enabled=\"%3\"/>")
                     .arg(button ? button->GetName().toHtmlEscaped() : QString(), caption.toHtmlEscaped(),
                          button && button->IsEnabled() ? QStringLiteral("true") : QStringLiteral("false"));
    }
    // The width is filled in before the items, so a "%1" inside a caption is not taken for a
    // placeholder.
    const QString skin = QStringLiteral(
                             "<Window size=\"%1,100\"><VerticalLayout bkcolor=\"#FFFFFFFF\" bordersize=\"1\" "
                             "bordercolor=\"#FF8A97A6\" inset=\"1,3,1,3\">%2</VerticalLayout></Window>")
                             .arg(width)
                             .arg(items);
    return Init(owner, skin, screenPoint);
}

void OverflowMenu::Receive(int value) {
    // The closing value 1 gives index -2 and goes straight to the base class.
    const int index = value - kFirstItemValue;
    if (index >= 0 && index < static_cast<int>(commands.size())) {
        // Pressed after the menu has gone, as a click on the button itself would be.
        QPointer<Button> command = commands[static_cast<size_t>(index)];
        QMetaObject::invokeMethod(
            command.data(),
            [command] {
                if (command) command->Activate();
            },
            Qt::QueuedConnection);
    }
    MenuWnd::Receive(value);
}

}  // namespace ui
