#pragma once

#include <functional>

#include "layers/MonitorViewSink.h"

namespace ui {
class PaintManager;
}

// The window's side of the monitor layer: every call is posted to the window thread, where the
// closure looks up the monitor view, the progress bar, the waveform area or the start button by name
// (any of them may be gone by then) and shows what the layer decided.
class WindowMonitorSink : public MonitorViewSink {
public:
    WindowMonitorSink(ui::PaintManager& manager, int language, std::function<void()> showWavePage)
        : manager(manager), language(language), showWavePage(std::move(showWavePage)) {}

    void ShowStateBit(int groupId, int stateRow, bool ticked) override;
    void ShowValue(int groupId, int valueRow, uint16_t value) override;
    void SamplingBlockDone(int block) override;
    void SamplingFinished(const SamplingSamples& samples) override;
    void SamplingEnded() override;
    void FaultsRecorded() override;

private:
    ui::PaintManager& manager;
    int language;
    std::function<void()> showWavePage;
};
