#pragma once

#include <QString>
#include <array>

#include "files/WaveformCsv.h"
#include "ui/Control.h"

class QChart;
class QChartView;

// The texts of the chart in one language.
struct WaveformTexts {
    QString title;
    QString xAxis;
    QString yAxis;
    std::array<QString, 4> channels;

    // Language 2 is Chinese; any other value gives the English texts.
    static WaveformTexts ForLanguage(int language);
};

// The chart of one sampling run: one line series per channel, x = sample number from 0, y = the raw
// value read as unsigned (0xFFFF is 65535), with title, axis and series labels and the channel
// colours. Drag a rectangle to zoom in; ResetZoom shows everything again. Its accessible
// description is "Waveform" and its accessible name says how many series and points it shows.
class WaveformChart : public ui::Control {
public:
    // Colours of channels 1 to 4 as the drive tools give them: 0xAABBGGRR, alpha in the top byte.
    static constexpr std::array<quint32, 4> kChannelColors = {0x800000C6u, 0x80C6C600u, 0x8000C6C6u,
                                                              0x8000C600u};

    WaveformChart(const WaveformChannels& channels, const WaveformTexts& texts);

    QString GetClass() const override { return QStringLiteral("WaveformChartUI"); }
    void SetPos(const QRect& rect) override;

    QChart* Chart() const { return chart; }
    QChartView* View() const { return view; }
    const WaveformChannels& Channels() const { return channels; }
    int SeriesCount() const;
    // Points of the series at index (0 to 3); -1 for no such series.
    int PointCount(int series) const;

    void ResetZoom();
    bool IsZoomed() const;
    // The picture as PNG, written through a temporary file renamed over path.
    bool ExportPng(const QString& path, QString* error = nullptr) const;
    bool ExportCsv(const QString& path, QString* error = nullptr) const;

    static QColor ChannelColor(int channel);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    WaveformChannels channels;
    QChart* chart;
    QChartView* view;
};

namespace ui {
class Container;
}

// Draws a run's channels in the area: any chart and placeholder the area shows are removed first, so
// the area holds exactly one chart afterwards. Window thread only.
WaveformChart* DrawWaveform(ui::Container& area, const WaveformChannels& channels,
                            const WaveformTexts& texts);
// The chart the area shows, if any.
WaveformChart* CurrentWaveform(const ui::Container& area);
