#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "layers/ParameterViewSink.h"

class ParamCopyWnd;

namespace ui {
class PaintManager;
}

// The window's side of the parameter layer: every call is posted to the window thread, where the closure
// looks up the parameter row, the progress bar or the copy dialog (any of them may be gone by then) and
// shows what the layer reported. Progress and ends of an operation that is no longer the layer's current
// one are dropped, so a cancelled or replaced operation never touches the one that followed it.
class WindowParameterSink : public ParameterViewSink {
public:
    struct Hooks {
        // The parameter layer's current operation (0 when there is no layer); asked on the window thread.
        std::function<uint64_t()> currentOperation;
        // The open copy dialog, or none.
        std::function<ParamCopyWnd*()> copyDialog;
        // Tells the user that unanswered of the function codes asked got no answer (a block read asks
        // several codes in one request).
        std::function<void(int unanswered, int asked)> reportUnanswered;
        // Tells the user, once at the end of a write, that notWritten of its rows were not sent because
        // they hold no value or one that fails the check.
        std::function<void(int notWritten, int rows)> reportNotWritten;
        // A row's tooltip and accessible text when it was left unread; none leaves the reason out.
        std::function<QString(const ParameterRowUnread& why)> unreadText;
        // Tells the user, instead of reportUnanswered, how a read ended that had more to say than the codes
        // that did not answer: codes not read reliably or answered wrongly, stations now read code by code.
        std::function<void(const ParameterOperationEnd& end)> reportReadOutcome;
    };

    WindowParameterSink(ui::PaintManager& manager, Hooks hooks)
        : manager(manager), hooks(std::make_shared<const Hooks>(std::move(hooks))) {}

    void ShowValue(const ParameterRowKey& row, int32_t value) override;
    void ShowRefusal(const ParameterRowKey& row, uint8_t exceptionCode) override;
    void ShowUnread(const ParameterRowKey& row, const ParameterRowUnread& why) override;
    void ShowProgress(uint64_t operation, int done, int total) override;
    void OperationEnded(const ParameterOperationEnd& end) override;
    void ShowCopyProgress(uint64_t operation, int done, int total) override;
    void AddCopyReportLine(uint64_t operation, const std::string& line) override;
    void CopyEnded(uint64_t operation) override;

private:
    ui::PaintManager& manager;
    // Shared with the posted closures, which may run after this sink has gone.
    std::shared_ptr<const Hooks> hooks;
};
