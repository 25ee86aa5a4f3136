/*
 * Lays out a row of commands and moves those that do not fit into a menu behind an extra button.
 * Each layout pass first measures the row; if it fits, the ordinary horizontal layout does the
 * work, otherwise the children are placed here from left to right. That pass also refills the
 * overflow list, which the menu is later built from.
 */
#include "ui/CommandBar.h"

#include <algorithm>

#include "ui/Button.h"
#include "ui/OverflowMenu.h"

namespace ui {

namespace {
constexpr int kOverflowButtonWidth = 32;
}

CommandBar::CommandBar() : overflowButton(new Button) {
    overflowButton->SetName(QString::fromLatin1(kOverflowButtonName));
    overflowButton->SetText(QStringLiteral("»"));
    overflowButton->SetToolTip(QStringLiteral("More commands"));
    overflowButton->setParent(this);
    overflowButton->hide();
    // The button is the bar's own, not one of its items: its click opens the menu directly.
    overflowButton->SetActivationHook([this] { ShowOverflowMenu(); });
}

// The list holds guarded pointers, because a button may be deleted between the layout that listed
// it and this call; such entries are skipped.
std::vector<Button*> CommandBar::GetOverflowCommands() const {
    std::vector<Button*> commands;
    for (const QPointer<Button>& button : overflow) {
        if (button) commands.push_back(button.data());
    }
    return commands;
}

void CommandBar::ShowOverflowMenu() {
    if (overflow.empty()) return;
    auto* menu = new OverflowMenu(overflow);
    menu->Open(window(), overflowButton->mapToGlobal(QPoint(0, overflowButton->height())));
}

void CommandBar::LayoutChildren() {
    const QRect content = ContentRect();
    // Sums the widths with their paddings, plus the gaps between neighbours: three children 50
    // wide with a child padding of 4 need 150 + 2 * 4 = 158. Floating children take no part in the
    // row and are not counted.
    int needed = 0;
    int shown = 0;
    for (Control* child : Items()) {
        if (!child->IsVisible() || child->IsFloat()) continue;
        const QMargins pad = child->GetPadding();
        needed += std::max(child->EstimateSize(content.size()).width(), child->GetMinWidth()) + pad.left() +
                  pad.right();
        ++shown;
    }
    needed += GetChildPadding() * std::max(0, shown - 1);

    overflow.clear();
    if (needed <= content.width()) {
        overflowButton->hide();
        // An earlier, narrower pass may have hidden some of the buttons, so they are shown again
        // before the ordinary layout runs.
        for (Control* child : Items()) {
            if (child->IsVisible()) child->show();
        }
        HorizontalLayout::LayoutChildren();
        return;
    }

    // Keep the commands from the left while they fit beside the "»" button; spacers take no room.
    const int limit = content.right() + 1 - kOverflowButtonWidth - GetChildPadding();
    int x = content.left();
    bool full = false;
    for (Control* child : Items()) {
        if (!child->IsVisible()) continue;
        if (child->IsFloat()) {
            PlaceFloating(child, content);
            continue;
        }
        auto* button = dynamic_cast<Button*>(child);
        const QSize wish = child->EstimateSize(content.size());
        if (button == nullptr) {
            // A caption keeps its room; a spacer shrinks to a small gap, or none once the bar is full.
            const bool spacer = child->GetText().isEmpty();
            // Once the bar is full a child that is not a button gets width 0, and x no longer
            // advances, so nothing is placed under the overflow button.
            const int width = full ? 0 : (spacer ? std::min(wish.width(), 4) : wish.width());
            const QMargins pad = child->GetPadding();
            const int height =
                wish.height() > 0 ? wish.height() : content.height() - pad.top() - pad.bottom();
            child->SetPos(QRect(x + pad.left(), content.top() + pad.top(), width, height));
            if (!full) x += pad.left() + width + pad.right() + GetChildPadding();
            continue;
        }
        const QMargins pad = child->GetPadding();
        const int width = std::max(wish.width(), child->GetMinWidth());
        // The limit leaves room for the overflow button and one gap: a content 200 wide from 0
        // with a child padding of 4 gives 200 - 32 - 4 = 164. A button 60 wide fits at x 100 but
        // not at 110. The flag stays set once it is raised, so a narrower button further on also
        // goes into the menu and the row order is kept.
        full = full || x + pad.left() + width > limit;
        if (full) {
            child->hide();
            overflow.emplace_back(button);
            continue;
        }
        child->show();
        const int height = wish.height() > 0 ? wish.height() : content.height() - pad.top() - pad.bottom();
        child->SetPos(QRect(x + pad.left(), content.top() + pad.top(), width, height));
        x += pad.left() + width + pad.right() + GetChildPadding();
    }
    // The overflow button is not among the items, so Container::SetManager() does not reach it; it
    // gets the current manager here, before it is placed and shown.
    overflowButton->SetManager(GetManager(), this);
    overflowButton->SetPos(QRect(content.right() + 1 - kOverflowButtonWidth, content.top(),
                                 kOverflowButtonWidth, content.height()));
    overflowButton->show();
    overflowButton->raise();
}

}  // namespace ui
