#pragma once

#include <QLatin1String>

// The control names of the monitor and waveform pages, as the skin and the monitor view give them.
namespace monitor_page {

// The monitor view: its class in the skin and its control name.
inline constexpr QLatin1String kMonitorNet{"MonitorNet"};
// The hint above the view, shown while no station is monitored.
inline constexpr QLatin1String kMonitorPageHint{"MonitorPageHint"};
// What the run buttons' container of a monitor group carries as its user data.
inline constexpr QLatin1String kRunControlGroup{"RunControlGroup"};

// The fault history under the monitor view: the list (its class in the skin and its control name) and
// its commands.
inline constexpr QLatin1String kFaultListClass{"FaultList"};
inline constexpr QLatin1String kFaultHistory{"FaultHistory"};
inline constexpr QLatin1String kFaultHistoryClear{"FaultHistoryClear"};
inline constexpr QLatin1String kFaultHistoryExportCsv{"FaultHistoryExportCsv"};

// The sampling panel.
inline constexpr QLatin1String kSampleSettingClass{"SampleSetting"};
inline constexpr QLatin1String kStartSample{"StartSample"};
inline constexpr QLatin1String kCancelSample{"CancelSample"};
inline constexpr QLatin1String kSampleProgress{"SampleProgress"};
inline constexpr QLatin1String kSampleRate{"SampleBaudRate"};
inline constexpr QLatin1String kSampleCount{"SampleCounts"};
inline constexpr QLatin1String kChannelEdits[] = {QLatin1String{"Channel1Edit"}, QLatin1String{"Channel2Edit"},
                                                  QLatin1String{"Channel3Edit"}, QLatin1String{"Channel4Edit"}};

// The waveform page.
inline constexpr QLatin1String kWaveArea{"WaveArea"};
inline constexpr QLatin1String kResetWaveZoom{"ResetWaveZoom"};
inline constexpr QLatin1String kExportWavePng{"ExportWavePng"};
inline constexpr QLatin1String kExportWaveCsv{"ExportWaveCsv"};
// The accessible description of the exports' save dialog.
inline constexpr QLatin1String kExportFileDialog{"ExportFileDialog"};

}  // namespace monitor_page
