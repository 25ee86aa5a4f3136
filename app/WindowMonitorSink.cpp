/*
 * Hands the monitor layer's reports over to the window thread. Each call copies its arguments into
 * a closure and posts it; the closure finds its control by name when it runs and does nothing to
 * it if it is missing. The closures hold the paint manager's address and not this sink, so the
 * manager must outlive them.
 */
#include "app/WindowMonitorSink.h"

#include "app/MonitorPageControls.h"
#include "ui/Container.h"
#include "ui/PaintManager.h"
#include "ui/Progress.h"
#include "views/FaultList.h"
#include "views/MonitorNet.h"
#include "views/WaveformChart.h"

namespace {

MonitorNet* FindMonitorNet(ui::PaintManager& manager) {
    // Gives null both when no control has the name and when it is of another class.
    return dynamic_cast<MonitorNet*>(manager.FindControl(monitor_page::kMonitorNet));
}

}  // namespace

void WindowMonitorSink::ShowStateBit(int groupId, int stateRow, bool ticked) {
    // The init capture copies the manager's address; naming the member directly would capture this
    // and tie the closure to the sink.
    manager.Post([manager = &manager, groupId, stateRow, ticked] {
        if (MonitorNet* view = FindMonitorNet(*manager)) view->ShowStateBit(groupId, stateRow, ticked);
    });
}

void WindowMonitorSink::ShowValue(int groupId, int valueRow, uint16_t value) {
    manager.Post([manager = &manager, groupId, valueRow, value] {
        if (MonitorNet* view = FindMonitorNet(*manager)) view->ShowValue(groupId, valueRow, value);
    });
}

void WindowMonitorSink::SamplingBlockDone(int block) {
    manager.Post([manager = &manager, block] {
        if (auto* progress =
                dynamic_cast<ui::Progress*>(manager->FindControl(monitor_page::kSampleProgress)))
            progress->SetValue(block);
    });
}

void WindowMonitorSink::SamplingFinished(const SamplingSamples& samples) {
    WaveformChannels channels;
    // The samples are a reference that is good only for this call, so each channel is copied
    // before posting. The source must have at least as many channels as WaveformChannels.
    for (size_t c = 0; c < channels.size(); ++c) channels[c].assign(samples[c].begin(), samples[c].end());
    // Copies only: the closure may run after this sink has gone.
    manager.Post(
        [manager = &manager, language = language, showPage = showWavePage, channels = std::move(channels)] {
            if (auto* area = dynamic_cast<ui::Container*>(manager->FindControl(monitor_page::kWaveArea))) {
                DrawWaveform(*area, channels, WaveformTexts::ForLanguage(language));
            }
            // Called after the drawing, so the page comes up with the new curves, and also when
            // the area was not found.
            if (showPage) showPage();
        });
}

void WindowMonitorSink::SamplingEnded() {
    manager.Post([manager = &manager] {
        // Enabling the button is tied to this call and not to SamplingFinished, which only draws
        // and shows the page.
        if (ui::Control* start = manager->FindControl(monitor_page::kStartSample)) start->SetEnabled(true);
    });
}

void WindowMonitorSink::FaultsRecorded() {
    manager.Post([manager = &manager] {
        if (auto* list = dynamic_cast<FaultList*>(manager->FindControl(monitor_page::kFaultHistory))) list->Refresh();
    });
}
