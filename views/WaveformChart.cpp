/*
 * Turns four channels of raw samples into a line chart inside a control and exports it as PNG or
 * CSV. DrawWaveform empties the area and constructs the chart, whose constructor makes the series
 * and finds both axis ranges in one pass. The QChartView exists only from the end of that
 * constructor, and sizing and PNG export go through it. The control keeps its own copy of the
 * samples for CSV, while counts and zoom state are read from the QChart.
 */
#include "views/WaveformChart.h"

#include <QBuffer>
#include <QPixmap>
#include <QResizeEvent>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

#include "files/AtomicFile.h"
#include "ui/Container.h"

WaveformTexts WaveformTexts::ForLanguage(int language) {
    constexpr int kChinese = 2;
    if (language == kChinese) {
        return {QStringLiteral("4通道波形显示"),
                QStringLiteral("X轴"),
                QStringLiteral("Y轴"),
                {QStringLiteral("通道1"), QStringLiteral("通道2"), QStringLiteral("通道3"),
                 QStringLiteral("通道4")}};
    }
    return {QStringLiteral("4-channel waveform"),
            QStringLiteral("X axis"),
            QStringLiteral("Y axis"),
            {QStringLiteral("Channel 1"), QStringLiteral("Channel 2"), QStringLiteral("Channel 3"),
             QStringLiteral("Channel 4")}};
}

QColor WaveformChart::ChannelColor(int channel) {
    // The lowest byte is red, so 0x80C6C600 gives red 0, green 0xC6, blue 0xC6, alpha 0x80. A
    // channel outside 0 to 3, negative ones included, makes at() throw std::out_of_range.
    const quint32 value = kChannelColors.at(static_cast<size_t>(channel));
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 24) & 0xFF));
}

WaveformChart::WaveformChart(const WaveformChannels& channels, const WaveformTexts& texts)
    : channels(channels), chart(new QChart), view(nullptr) {
    chart->setTitle(texts.title);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* xAxis = new QValueAxis;
    xAxis->setTitleText(texts.xAxis);
    xAxis->setLabelFormat(QStringLiteral("%d"));
    auto* yAxis = new QValueAxis;
    yAxis->setTitleText(texts.yAxis);
    yAxis->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    // These start values make the ranges work without samples: lowest then stays above highest,
    // which selects 0 to 1 for y. With only zeros, highest stays 1, so y is again 0 to 1.
    int longest = 1;
    uint16_t highest = 1;
    uint16_t lowest = 0xFFFF;
    for (int c = 0; c < 4; ++c) {
        auto* series = new QLineSeries;
        series->setName(texts.channels[static_cast<size_t>(c)]);
        QPen pen(ChannelColor(c));
        pen.setWidth(2);
        series->setPen(pen);
        const auto& samples = channels[static_cast<size_t>(c)];
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(samples.size()));
        for (size_t p = 0; p < samples.size(); ++p) {
            // Raw register values are unsigned: 0xFFFF is drawn as 65535, never as -1.
            points.append(QPointF(static_cast<double>(p), static_cast<double>(samples[p])));
            highest = std::max(highest, samples[p]);
            lowest = std::min(lowest, samples[p]);
        }
        series->replace(points);
        longest = std::max(longest, static_cast<int>(samples.size()));
        // The series must belong to the chart before attachAxis can bind it; the axes were added
        // above for the same reason.
        chart->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
    }
    // x counts from 0, so 100 samples span 0 to 99. The inner max keeps the axis from collapsing
    // to zero width for one sample or none.
    xAxis->setRange(0, std::max(1, longest - 1));
    yAxis->setRange(lowest > highest ? 0 : lowest, highest);
    // Widens the range to round tick values, so the axis can start below the lowest sample and end
    // above the highest.
    yAxis->applyNiceNumbers();

    // The view takes ownership of the chart and is itself a child of this control, so both are
    // deleted with it.
    view = new QChartView(chart, this);
    view->setRubberBand(QChartView::RectangleRubberBand);
    view->setRenderHint(QPainter::Antialiasing);
    setAccessibleDescription(QStringLiteral("Waveform"));
    view->setAccessibleDescription(QStringLiteral("Waveform"));
    // Must follow the loop, since both counts are read back from the chart. The points are those
    // of the first channel alone.
    const QString summary = QStringLiteral("%1 series, %2 points").arg(SeriesCount()).arg(PointCount(0));
    view->setAccessibleName(summary);
    SetName(QStringLiteral("Waveform"));
    // Screen readers read a control's caption as its name.
    SetText(summary);
}

void WaveformChart::SetPos(const QRect& rect) {
    ui::Control::SetPos(rect);
    // Child geometry is relative to this control, hence the origin (0, 0) whatever the position of
    // rect.
    view->setGeometry(QRect(QPoint(0, 0), rect.size()));
}

void WaveformChart::resizeEvent(QResizeEvent* event) {
    ui::Control::resizeEvent(event);
    view->setGeometry(QRect(QPoint(0, 0), event->size()));
}

int WaveformChart::SeriesCount() const {
    return static_cast<int>(chart->series().size());
}

int WaveformChart::PointCount(int series) const {
    const auto all = chart->series();
    if (series < 0 || series >= all.size()) return -1;
    auto* line = qobject_cast<QLineSeries*>(all[series]);
    return line != nullptr ? static_cast<int>(line->count()) : -1;
}

void WaveformChart::ResetZoom() {
    chart->zoomReset();
}

bool WaveformChart::IsZoomed() const {
    return chart->isZoomed();
}

bool WaveformChart::ExportPng(const QString& path, QString* error) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Grabs the view as it stands, with its current size and zoom. Encoding goes to memory first,
    // so a failure here leaves the file at path untouched.
    if (!view->grab().save(&buffer, "PNG")) {
        if (error != nullptr) *error = QStringLiteral("the picture could not be made");
        return false;
    }
    std::string reason;
    const bool written =
        WriteFileAtomically(path.toStdString(), std::string_view(bytes.constData(), bytes.size()), &reason);
    if (!written && error != nullptr) *error = QString::fromStdString(reason);
    return written;
}

bool WaveformChart::ExportCsv(const QString& path, QString* error) const {
    std::string reason;
    // Writes the stored samples, so zooming doesn't affect the result.
    const bool written = WriteWaveformCsv(path.toStdString(), channels, &reason);
    if (!written && error != nullptr) *error = QString::fromStdString(reason);
    return written;
}

WaveformChart* DrawWaveform(ui::Container& area, const WaveformChannels& channels,
                            const WaveformTexts& texts) {
    // The previous chart goes before the next one is made; nothing of it runs an event now.
    const bool delayed = area.IsDelayedDestroy();
    area.SetDelayedDestroy(false);
    area.RemoveAll();
    // Puts the caller's setting back, so that only this removal runs with delayed destruction off.
    area.SetDelayedDestroy(delayed);
    auto* chart = new WaveformChart(channels, texts);
    area.Add(chart);
    return chart;
}

WaveformChart* CurrentWaveform(const ui::Container& area) {
    for (int i = 0; i < area.GetCount(); ++i) {
        if (auto* chart = dynamic_cast<WaveformChart*>(area.GetItemAt(i))) return chart;
    }
    return nullptr;
}
