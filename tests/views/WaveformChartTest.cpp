/*
 * Checks the chart that DrawWaveform builds from four channels of 250 samples: its series, axes,
 * texts, colours, zoom and exports. DrawWaveform puts the chart into a layout area and replaces
 * what was there, and CurrentWaveform finds it again. The sample values are computed from channel
 * and position, so a mixed-up channel or a shifted point shows as a wrong number.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include "TestApplication.h"
#include "ui/Label.h"
#include "ui/VerticalLayout.h"
#include "views/WaveformChart.h"

namespace {

// Sample p of channel c is base + c * 1000 + p, so with base 0 the value 2003 can only be sample 3
// of channel 2. The base must stay below about 62000, or the last channel wraps around at 16 bits.
WaveformChannels Samples(uint16_t base) {
    WaveformChannels channels;
    for (size_t c = 0; c < 4; ++c) {
        for (int p = 0; p < 250; ++p) channels[c].push_back(static_cast<uint16_t>(base + c * 1000 + p));
    }
    return channels;
}

// Gives null if the series is not a line series; the index has to be within the chart's series.
QLineSeries* Series(WaveformChart* chart, int index) {
    return qobject_cast<QLineSeries*>(chart->Chart()->series().at(index));
}

class WaveformArea : public ::testing::Test {
protected:
    // Declared before the area because widgets need an existing QApplication.
    QApplication& app = TestApplication();
    ui::VerticalLayout area;
};

// The area starts with a label, so a count of 1 at the end shows that the label and the first
// chart have both gone.
TEST_F(WaveformArea, TwoRunsLeaveOneChartShowingTheLatest) {
    area.Add(new ui::Label);  // the placeholder text before the first run
    WaveformChart* first = DrawWaveform(area, Samples(10), WaveformTexts::ForLanguage(1));
    // The first chart disappears while events are processed, not necessarily inside the second
    // call. The QPointer turns null at that moment, whereas the plain pointer would dangle.
    QPointer<WaveformChart> firstAlive(first);
    WaveformChart* second = DrawWaveform(area, Samples(20), WaveformTexts::ForLanguage(1));
    ProcessEventsUntil([&] { return firstAlive.isNull(); }, 2000);
    EXPECT_TRUE(firstAlive.isNull());
    EXPECT_EQ(area.GetCount(), 1);
    EXPECT_EQ(CurrentWaveform(area), second);
    // The first point of the second run is 20; a chart still showing the first run would give 10.
    EXPECT_EQ(Series(second, 0)->at(0).y(), 20.0);
}

// Points are numbered 0 to 249, and the last one of series 3 is 3 * 1000 + 249 = 3249.
TEST_F(WaveformArea, EveryChannelIsOneSeriesOf250PointsNumberedFrom0) {
    WaveformChart* chart = DrawWaveform(area, Samples(0), WaveformTexts::ForLanguage(1));
    ASSERT_EQ(chart->SeriesCount(), 4);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(chart->PointCount(s), 250);
        EXPECT_EQ(Series(chart, s)->at(0).x(), 0.0);
        EXPECT_EQ(Series(chart, s)->at(249).x(), 249.0);
        EXPECT_EQ(Series(chart, s)->at(249).y(), s * 1000.0 + 249.0);
        EXPECT_EQ(Series(chart, s)->pen().color(), WaveformChart::ChannelColor(s));
    }
    EXPECT_EQ(chart->accessibleDescription(), "Waveform");
    EXPECT_EQ(chart->GetText(), "4 series, 250 points");
    EXPECT_EQ(chart->View()->accessibleName(), "4 series, 250 points");
}

TEST_F(WaveformArea, RawValuesAreDrawnUnsigned) {
    WaveformChannels channels = Samples(0);
    // Read as signed numbers these two samples would be -1 and -32768. The vertical axis has to
    // reach the larger one as well, or the peak would be cut off.
    channels[2][7] = 0xFFFF;
    channels[3][0] = 0x8000;
    WaveformChart* chart = DrawWaveform(area, channels, WaveformTexts::ForLanguage(1));
    EXPECT_EQ(Series(chart, 2)->at(7).y(), 65535.0);
    EXPECT_EQ(Series(chart, 3)->at(0).y(), 32768.0);
    auto* yAxis = qobject_cast<QValueAxis*>(chart->Chart()->axes(Qt::Vertical).at(0));
    EXPECT_GE(yAxis->max(), 65535.0);
}

// The texts are UTF-8 and are converted with fromUtf8 before comparing; the name is used for the
// test name only.
struct TextCase {
    const char* name;
    int language;
    const char* title;
    const char* xAxis;
    const char* yAxis;
    const char* firstChannel;
};

class ChartTexts : public WaveformArea, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ChartTexts, FollowTheLanguage) {
    const TextCase& c = GetParam();
    WaveformChart* chart = DrawWaveform(area, Samples(0), WaveformTexts::ForLanguage(c.language));
    EXPECT_EQ(chart->Chart()->title(), QString::fromUtf8(c.title));
    EXPECT_EQ(chart->Chart()->axes(Qt::Horizontal).at(0)->titleText(), QString::fromUtf8(c.xAxis));
    EXPECT_EQ(chart->Chart()->axes(Qt::Vertical).at(0)->titleText(), QString::fromUtf8(c.yAxis));
    EXPECT_EQ(Series(chart, 0)->name(), QString::fromUtf8(c.firstChannel));
}

// The last argument names each test after its case. GoogleTest accepts just ASCII letters, digits
// and underscores there, so the Chinese texts cannot serve as names.
INSTANTIATE_TEST_SUITE_P(Languages, ChartTexts,
                         ::testing::Values(TextCase{"Chinese", 2, "4通道波形显示", "X轴", "Y轴", "通道1"},
                                           TextCase{"English", 1, "4-channel waveform", "X axis", "Y axis",
                                                    "Channel 1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fourth number is the alpha value: 0x80 is 128 of 255, about half transparent, so crossing
// curves stay visible.
TEST_F(WaveformArea, ChannelColoursAreTheDriveToolsColours) {
    EXPECT_EQ(WaveformChart::ChannelColor(0), QColor(0xC6, 0x00, 0x00, 0x80));
    EXPECT_EQ(WaveformChart::ChannelColor(1), QColor(0x00, 0xC6, 0xC6, 0x80));
    EXPECT_EQ(WaveformChart::ChannelColor(2), QColor(0xC6, 0xC6, 0x00, 0x80));
    EXPECT_EQ(WaveformChart::ChannelColor(3), QColor(0x00, 0xC6, 0x00, 0x80));
}

TEST_F(WaveformArea, ZoomResetShowsEverythingAgain) {
    WaveformChart* chart = DrawWaveform(area, Samples(0), WaveformTexts::ForLanguage(1));
    // The chart needs a size first, since the zoom rectangle is given in its coordinates and has
    // to lie within the plot.
    chart->SetPos(QRect(0, 0, 800, 500));
    chart->Chart()->zoomIn(QRectF(100, 100, 200, 150));
    EXPECT_TRUE(chart->IsZoomed());
    chart->ResetZoom();
    EXPECT_FALSE(chart->IsZoomed());
}

// One sample is raised to 0xFFFF to show that the export writes it as 65535, not as a negative
// number.
TEST_F(WaveformArea, ExportsWriteTheSamplesAndThePicture) {
    WaveformChannels channels = Samples(0);
    channels[1][3] = 0xFFFF;
    WaveformChart* chart = DrawWaveform(area, channels, WaveformTexts::ForLanguage(1));
    chart->SetPos(QRect(0, 0, 640, 400));
    QTemporaryDir folder;
    const QString csvPath = folder.filePath("run.csv");
    ASSERT_TRUE(chart->ExportCsv(csvPath));
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Splitting at the line feed leaves the carriage return at the end of each line and an empty
    // piece after the last one: 1 header + 250 samples + 1 = 252. Sample n is therefore at index n
    // + 1, so index 4 holds sample 3 with the raised value.
    const QList<QByteArray> lines = csv.readAll().split('\n');
    ASSERT_EQ(lines.size(), 252);  // header, 250 samples, nothing after the last CR LF
    EXPECT_EQ(lines[0], "sample,channel1,channel2,channel3,channel4\r");
    EXPECT_EQ(lines[4], "3,3,65535,2003,3003\r");
    EXPECT_EQ(lines[250], "249,249,1249,2249,3249\r");
    EXPECT_TRUE(lines[251].isEmpty());

    const QString pngPath = folder.filePath("run.png");
    ASSERT_TRUE(chart->ExportPng(pngPath));
    QImage picture(pngPath);
    // The picture takes the size set above. An image that cannot be loaded has size 0 x 0, so this
    // also shows that the file is readable.
    EXPECT_EQ(picture.size(), QSize(640, 400));

    QString error;
    // The subfolder does not exist, so the file cannot be opened; the export has to report that
    // through its result and the error text.
    EXPECT_FALSE(chart->ExportCsv(folder.filePath("missing/run.csv"), &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
