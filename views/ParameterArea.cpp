/*
 * Finds the parameter page's controls by name through the paint manager and applies filtering,
 * button states and clean-up to its list rows. Nothing is cached: every call looks its controls up
 * again, and one that is missing or of another class comes back null and is skipped. The
 * whole-list filter and the single-row one use the same test, so a row updated alone agrees with a
 * full pass.
 */
#include "views/ParameterArea.h"

#include "ui/CheckBox.h"
#include "ui/List.h"
#include "ui/PaintManager.h"
#include "ui/Progress.h"
#include "ui/TreeView.h"
#include "views/ListOption.h"

namespace parameter_area {

ui::List* FindList(ui::PaintManager& manager) {
    return dynamic_cast<ui::List*>(manager.FindControl(QString::fromLatin1(kList)));
}

ui::Progress* FindProgress(ui::PaintManager& manager) {
    return dynamic_cast<ui::Progress*>(manager.FindControl(QString::fromLatin1(kProgress)));
}

ui::TreeView* FindTree(ui::PaintManager& manager) {
    return dynamic_cast<ui::TreeView*>(manager.FindControl(QString::fromLatin1(kTree)));
}

// The index passed on is the position in the list: items of another class are skipped but still
// counted, so with one at 0 the first visit gets 1.
void ForEachRow(ui::List& list, const std::function<void(ListOption&, int)>& visit) {
    for (int i = 0; i < list.GetCount(); ++i) {
        if (auto* row = dynamic_cast<ListOption*>(list.GetItemAt(i))) visit(*row, i);
    }
}

void ForgetSessionValues(ui::PaintManager& manager) {
    if (ui::List* list = FindList(manager)) ForEachRow(*list, [](ListOption& row, int) { row.ForgetSessionValue(); });
}

// When several rows share an address, the first in list order is returned; hidden rows are found
// too.
ListOption* FindRow(ui::List& list, uint32_t registerAddress) {
    for (int i = 0; i < list.GetCount(); ++i) {
        auto* row = dynamic_cast<ListOption*>(list.GetItemAt(i));
        if (row != nullptr && row->GetRegisterAddr() == registerAddress) return row;
    }
    return nullptr;
}

namespace {
// A missing box counts as unticked, so the filter then shows every row.
bool OnlyChangedTicked(ui::PaintManager& manager) {
    auto* box = dynamic_cast<ui::CheckBox*>(manager.FindControl(QString::fromLatin1(kOnlyChanged)));
    return box != nullptr && box->GetCheck();
}
}  // namespace

void ApplyOnlyChangedFilter(ui::PaintManager& manager) {
    ui::List* list = FindList(manager);
    if (list == nullptr) return;
    const bool onlyChanged = OnlyChangedTicked(manager);
    ForEachRow(*list, [&](ListOption& row, int) { row.SetVisible(!onlyChanged || row.AnsweredAwayFromDefault()); });
}

void ShowRowAsFiltered(ui::PaintManager& manager, ListOption& row) {
    const bool shown = !OnlyChangedTicked(manager) || row.AnsweredAwayFromDefault();
    if (row.IsVisible() != shown) row.SetVisible(shown);
}

void SetOperationButtonsEnabled(ui::PaintManager& manager, bool enabled) {
    for (const char* name : kOperationButtons) {
        if (ui::Control* button = manager.FindControl(QString::fromLatin1(name))) button->SetEnabled(enabled);
    }
}

void EndOperation(ui::PaintManager& manager) {
    SetOperationButtonsEnabled(manager, true);
    if (ui::List* list = FindList(manager)) {
        // Rows hidden by the filter are reset as well, so no tick stays behind on a row out of
        // sight.
        ForEachRow(*list, [](ListOption& row, int) {
            row.SetTicked(false);
            row.SetRowControlsEnabled(true);
        });
    }
    if (auto* selectAll = dynamic_cast<ui::CheckBox*>(manager.FindControl(QString::fromLatin1(kSelectAll)))) {
        selectAll->SetCheck(false, false);
    }
}

}  // namespace parameter_area
