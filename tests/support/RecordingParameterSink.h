#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "layers/ParameterViewSink.h"

// A parameter view sink that keeps every call, for tests of the parameter layer; thread-safe.
class RecordingParameterSink : public ParameterViewSink {
public:
    struct Value {
        ParameterRowKey row;
        int32_t value;
    };
    struct Refusal {
        ParameterRowKey row;
        uint8_t exceptionCode;
    };
    struct Unread {
        ParameterRowKey row;
        ParameterRowUnread why;
    };
    // Shared by both progress lists. The operation number tells apart the reports of operations
    // that follow or overlap each other.
    struct Progress {
        uint64_t operation;
        int done;
        int total;
    };

    void ShowValue(const ParameterRowKey& row, int32_t value) override {
        std::lock_guard guard(lock);
        values.push_back({row, value});
    }
    void ShowRefusal(const ParameterRowKey& row, uint8_t exceptionCode) override {
        std::lock_guard guard(lock);
        refusals.push_back({row, exceptionCode});
    }
    void ShowUnread(const ParameterRowKey& row, const ParameterRowUnread& why) override {
        std::lock_guard guard(lock);
        unread.push_back({row, why});
    }
    void ShowProgress(uint64_t operation, int done, int total) override {
        std::lock_guard guard(lock);
        progress.push_back({operation, done, total});
    }
    void OperationEnded(const ParameterOperationEnd& end) override {
        std::lock_guard guard(lock);
        ends.push_back(end);
    }
    void ShowCopyProgress(uint64_t operation, int done, int total) override {
        std::lock_guard guard(lock);
        copyProgress.push_back({operation, done, total});
    }
    void AddCopyReportLine(uint64_t, const std::string& line) override {
        std::lock_guard guard(lock);
        copyLines.push_back(line);
    }
    void CopyEnded(uint64_t operation) override {
        std::lock_guard guard(lock);
        copyEnds.push_back(operation);
    }

    std::vector<Value> Values() const {
        std::lock_guard guard(lock);
        return values;
    }
    std::vector<Refusal> Refusals() const {
        std::lock_guard guard(lock);
        return refusals;
    }
    std::vector<Unread> UnreadRows() const {
        std::lock_guard guard(lock);
        return unread;
    }
    std::vector<Progress> ProgressReports() const {
        std::lock_guard guard(lock);
        return progress;
    }
    std::vector<ParameterOperationEnd> Ends() const {
        std::lock_guard guard(lock);
        return ends;
    }
    std::vector<Progress> CopyProgress() const {
        std::lock_guard guard(lock);
        return copyProgress;
    }
    std::vector<std::string> CopyLines() const {
        std::lock_guard guard(lock);
        return copyLines;
    }
    std::vector<uint64_t> CopyEnds() const {
        std::lock_guard guard(lock);
        return copyEnds;
    }

private:
    mutable std::mutex lock;
    std::vector<Value> values;
    std::vector<Refusal> refusals;
    std::vector<Unread> unread;
    std::vector<Progress> progress;
    std::vector<ParameterOperationEnd> ends;
    std::vector<Progress> copyProgress;
    std::vector<std::string> copyLines;
    std::vector<uint64_t> copyEnds;
};
