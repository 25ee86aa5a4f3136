#pragma once

#include "ui/Container.h"

// The sampling panel on the waveform page, built from "SampleSetting.xml" once it belongs to a
// window: the rate, count and channel edits ("SampleBaudRate", "SampleCounts", "Channel1Edit" to
// "Channel4Edit"), "StartSample", "CancelSample", the run's progress "SampleProgress" (25 blocks) and
// the chart's "ResetWaveZoom", "ExportWavePng", "ExportWaveCsv". A skin that builds nothing leaves it
// empty.
class SampleSetting : public ui::Container {
public:
    static constexpr int kBlocks = 25;

    QString GetClass() const override { return QStringLiteral("SampleSettingUI"); }
    void SetManager(ui::PaintManager* paintManager, ui::Control* parent) override;

private:
    bool built = false;
};
