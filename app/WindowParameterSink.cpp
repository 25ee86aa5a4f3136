/*
 * Carries the results of parameter operations to the window: each call posts a closure to the
 * paint manager, and rows, progress bar and copy dialog are looked up when that closure runs. The
 * closures hold copies of their data and do not capture the sink itself. Because the view may have
 * moved on by then, row updates check that the list still shows the key's station, and progress,
 * end and copy calls check that their operation is still the current one. A post that no longer
 * fits is dropped silently.
 */
#include "app/WindowParameterSink.h"

#include "app/ReadOutcomeTexts.h"
#include "dialogs/ParamCopyWnd.h"
#include "ui/List.h"
#include "ui/PaintManager.h"
#include "ui/Progress.h"
#include "views/ListOption.h"
#include "views/ParameterArea.h"

namespace {

constexpr quint32 kNoColor = 0;

// The row of the shown list for the function code, or none when another station is shown.
ListOption* FindShownRow(ui::PaintManager& manager, const ParameterRowKey& key) {
    ui::List* list = parameter_area::FindList(manager);
    if (list == nullptr || list->GetRegisterAddr() != key.station) return nullptr;
    return parameter_area::FindRow(*list, key.registerAddress);
}

// Without a currentOperation hook nothing counts as current. A post of operation 7 that runs once
// 8 is current is dropped.
bool IsCurrent(const WindowParameterSink::Hooks& hooks, uint64_t operation) {
    return hooks.currentOperation && hooks.currentOperation() == operation;
}

ParamCopyWnd* CurrentCopyDialog(const WindowParameterSink::Hooks& hooks, uint64_t operation) {
    if (!IsCurrent(hooks, operation) || !hooks.copyDialog) return nullptr;
    return hooks.copyDialog();
}

}  // namespace

void WindowParameterSink::ShowValue(const ParameterRowKey& key, int32_t value) {
    manager.Post([manager = &manager, key, value] {
        ListOption* row = FindShownRow(*manager, key);
        if (row == nullptr) return;
        row->SetRegister(value);
        // A fresh value takes away the colour left by an earlier refusal or missing answer.
        row->SetBkColor(kNoColor);
        row->ClearNotWrittenMark();
        row->ShowAnswer(value);
        parameter_area::ShowRowAsFiltered(*manager, *row);
    });
}

// Only the row's colour changes; its value stays, and the last argument is not used.
void WindowParameterSink::ShowRefusal(const ParameterRowKey& key, uint8_t) {
    manager.Post([manager = &manager, key] {
        if (ListOption* row = FindShownRow(*manager, key)) row->SetBkColor(ListOption::kRefusedColor);
    });
}

void WindowParameterSink::ShowUnread(const ParameterRowKey& key, const ParameterRowUnread& why) {
    manager.Post([manager = &manager, hooks = hooks, key, why] {
        ListOption* row = FindShownRow(*manager, key);
        if (row == nullptr) return;
        row->ShowUnread(hooks->unreadText ? hooks->unreadText(why) : QString());
        parameter_area::ShowRowAsFiltered(*manager, *row);
    });
}

void WindowParameterSink::ShowProgress(uint64_t operation, int done, int total) {
    manager.Post([manager = &manager, hooks = hooks, operation, done, total] {
        if (!IsCurrent(*hooks, operation)) return;
        if (ui::Progress* bar = parameter_area::FindProgress(*manager)) {
            // The range comes first, so that the value is set against this operation's total and
            // not an earlier one's.
            bar->SetMaxValue(total);
            bar->SetValue(done);
        }
    });
}

void WindowParameterSink::OperationEnded(const ParameterOperationEnd& end) {
    manager.Post([manager = &manager, hooks = hooks, end] {
        if (!IsCurrent(*hooks, end.operation)) return;
        for (const ParameterRowKey& key : end.unanswered) {
            if (ListOption* row = FindShownRow(*manager, key)) row->SetBkColor(ListOption::kUnansweredColor);
        }
        parameter_area::EndOperation(*manager);
        // The fuller message takes the place of the plain count, which is the fallback when its
        // hook is not set. For 20 rows with 2 not written and 3 unanswered, the plain report gets
        // 3 and 18, and the not-written report follows with 2 and 20.
        if (read_outcome::HasReadOutcome(end) && hooks->reportReadOutcome) {
            hooks->reportReadOutcome(end);
        } else if (!end.unanswered.empty() && hooks->reportUnanswered) {
            hooks->reportUnanswered(static_cast<int>(end.unanswered.size()), end.rows - end.notWritten);
        }
        if (end.notWritten > 0 && hooks->reportNotWritten) hooks->reportNotWritten(end.notWritten, end.rows);
    });
}

void WindowParameterSink::ShowCopyProgress(uint64_t operation, int done, int total) {
    manager.Post([hooks = hooks, operation, done, total] {
        // The dialog is asked for here and not at posting time; a null from the hook drops the
        // update.
        if (ParamCopyWnd* dialog = CurrentCopyDialog(*hooks, operation))
            dialog->ShowCopyProgress(done, total);
    });
}

void WindowParameterSink::AddCopyReportLine(uint64_t operation, const std::string& line) {
    manager.Post([hooks = hooks, operation, line] {
        if (ParamCopyWnd* dialog = CurrentCopyDialog(*hooks, operation)) {
            dialog->AddReportLine(QString::fromStdString(line));
        }
    });
}

void WindowParameterSink::CopyEnded(uint64_t operation) {
    manager.Post([hooks = hooks, operation] {
        if (ParamCopyWnd* dialog = CurrentCopyDialog(*hooks, operation)) dialog->CopyEnded();
    });
}
