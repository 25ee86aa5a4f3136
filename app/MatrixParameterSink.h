#pragma once

#include <functional>
#include <memory>

#include "layers/ParameterViewSink.h"

namespace ui {
class PaintManager;
}

// Lets the parameter matrix page see what the parameter layer reports, beside the parameter page: every
// call goes on to the sink it wraps unchanged, and the values, progress and ends are also posted to the
// window thread for the matrix page's hooks (which find their controls when they run).
class MatrixParameterSink : public ParameterViewSink {
public:
    struct Hooks {
        std::function<void(const ParameterRowKey& row, int32_t value)> showValue;
        std::function<void(const ParameterRowKey& row)> showRefusal;
        std::function<void(uint64_t operation, int done, int total)> showProgress;
        std::function<void(const ParameterOperationEnd& end)> operationEnded;
        std::function<void(const ParameterRowKey& row)> showUnread;
    };

    MatrixParameterSink(std::unique_ptr<ParameterViewSink> inner, ui::PaintManager& manager, Hooks hooks)
        : inner(std::move(inner)), manager(manager), hooks(std::make_shared<const Hooks>(std::move(hooks))) {}

    void ShowValue(const ParameterRowKey& row, int32_t value) override;
    void ShowRefusal(const ParameterRowKey& row, uint8_t exceptionCode) override;
    void ShowUnread(const ParameterRowKey& row, const ParameterRowUnread& why) override;
    void ShowProgress(uint64_t operation, int done, int total) override;
    void OperationEnded(const ParameterOperationEnd& end) override;
    void ShowCopyProgress(uint64_t operation, int done, int total) override;
    void AddCopyReportLine(uint64_t operation, const std::string& line) override;
    void CopyEnded(uint64_t operation) override;

private:
    std::unique_ptr<ParameterViewSink> inner;
    ui::PaintManager& manager;
    // Shared with the posted closures, which may run after this sink has gone.
    std::shared_ptr<const Hooks> hooks;
};
