#pragma once

#include <cstdint>

namespace ui {
class PaintManager;
}

// What the parameter copy dialog offers the parameter layer while it is open: its controls (found by
// name through its paint manager) and its counter of answered writes. Used on the window thread only.
class CopyReport {
public:
    virtual ~CopyReport() = default;
    virtual ui::PaintManager& ReportManager() = 0;
    virtual int32_t GetCopyCounter() const = 0;
    virtual int32_t IncrementCopyCounter() = 0;
};
