/*
 * Each report first reaches the wrapped sink directly, on the thread that made the call, and only
 * then is a hook call queued through the paint manager. The queued closures hold copies of the
 * arguments and a share of the hooks, so they depend neither on the caller's references nor on
 * this object.
 */
#include "app/MatrixParameterSink.h"

#include "ui/PaintManager.h"

void MatrixParameterSink::ShowValue(const ParameterRowKey& row, int32_t value) {
    inner->ShowValue(row, value);
    manager.Post([hooks = hooks, row, value] {
        // A hook may be left unset, and calling an empty std::function would throw, so it is
        // tested when the closure runs.
        if (hooks->showValue) hooks->showValue(row, value);
    });
}

void MatrixParameterSink::ShowRefusal(const ParameterRowKey& row, uint8_t exceptionCode) {
    inner->ShowRefusal(row, exceptionCode);
    manager.Post([hooks = hooks, row] {
        if (hooks->showRefusal) hooks->showRefusal(row);
    });
}

void MatrixParameterSink::ShowUnread(const ParameterRowKey& row, const ParameterRowUnread& why) {
    inner->ShowUnread(row, why);
    manager.Post([hooks = hooks, row] {
        if (hooks->showUnread) hooks->showUnread(row);
    });
}

void MatrixParameterSink::ShowProgress(uint64_t operation, int done, int total) {
    inner->ShowProgress(operation, done, total);
    manager.Post([hooks = hooks, operation, done, total] {
        if (hooks->showProgress) hooks->showProgress(operation, done, total);
    });
}

void MatrixParameterSink::OperationEnded(const ParameterOperationEnd& end) {
    inner->OperationEnded(end);
    manager.Post([hooks = hooks, end] {
        if (hooks->operationEnded) hooks->operationEnded(end);
    });
}

// Hooks has no member for the copy reports, so this one and the two below stop at the wrapped
// sink.
void MatrixParameterSink::ShowCopyProgress(uint64_t operation, int done, int total) {
    inner->ShowCopyProgress(operation, done, total);
}

void MatrixParameterSink::AddCopyReportLine(uint64_t operation, const std::string& line) {
    inner->AddCopyReportLine(operation, line);
}

void MatrixParameterSink::CopyEnded(uint64_t operation) {
    inner->CopyEnded(operation);
}
