/*
 * Feeds made-up bus frames to the traffic page of the main window and checks what its list,
 * station health figures and CSV export make of them. Frames are built with chosen times and
 * verdicts, recorded in the context's traffic tap and taken over by a call to Tick, so no test has
 * to wait for a timer. From there the same frames feed the history behind the list and the counts
 * behind the health table and the marks on the station icons. Sequence numbers run on across a
 * clear, and rows are looked up by them.
 */
#include <QAccessible>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/MainWindowControls.h"
#include "app/TrafficPageCommands.h"
#include "app/TrafficPageControls.h"
#include "comm/TrafficTap.h"
#include "devicedata/DataBaseFolder.h"
#include "devicedata/DeviceDataLoader.h"
#include "devicedata/LanguageResources.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/Progress.h"
#include "views/ColumnRow.h"
#include "views/HealthTable.h"
#include "views/NetBus.h"
#include "views/StationIcon.h"
#include "views/TrafficList.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Times are in microseconds. The start is not zero, so a time column that begins at 0.000 shows
// that the page subtracts the time of the first frame.
constexpr int64_t kStartUs = 1'000'000;

const Bytes kReadRequest{0x01, 0x03, 0x01, 0x02, 0x00, 0x01, 0x24, 0x36};
// The bytes 0x13 0x88 read together are 0x1388, the 5000 that the row and CSV tests expect in the
// meaning column.
const Bytes kReadAnswer{0x01, 0x03, 0x02, 0x13, 0x88, 0xB5, 0x12};
// The second byte is 0x83; Frame clears its top bit, which gives function 3, the number expected
// in the CSV line.
const Bytes kRefusal{0x01, 0x83, 0x02, 0xC0, 0xF1};

// A frame as a link records it: station and function from its first bytes, at a time of our choosing.
TrafficFrame Frame(TrafficDirection direction, TrafficVerdict verdict, const Bytes& bytes, int64_t timeUs,
                   int64_t requestTimeUs = 0) {
    // A request time left at 0 stands for a frame tied to no request, and the row tests expect an
    // empty delta for it.
    TrafficFrame frame;
    frame.direction = direction;
    frame.verdict = verdict;
    frame.timeUs = timeUs;
    frame.requestTimeUs = requestTimeUs;
    frame.length = static_cast<uint16_t>(bytes.size());
    // The bytes are copied into the frame's own storage, so a caller must not pass more than that
    // holds.
    std::copy(bytes.begin(), bytes.end(), frame.bytes.begin());
    // Without bytes, station and function keep their defaults. A NoAnswer frame therefore gets its
    // station from OfStation.
    if (!bytes.empty()) frame.station = bytes[0];
    if (bytes.size() >= 2) frame.function = bytes[1] & 0x7F;
    return frame;
}

// Works on a copy and moves a frame to another station. An empty frame has no first byte to
// change, so just its station field is set. The verdict stays as the caller chose it; it is not
// worked out from the bytes.
TrafficFrame OfStation(TrafficFrame frame, uint8_t station) {
    frame.station = station;
    if (frame.length > 0) frame.bytes[0] = station;
    return frame;
}

// The main window with the demo stations, their icons on the bus and the traffic page in front.
class TrafficPage : public DemoStationsWindowFixture {
protected:
    void SetUp() override {
        DemoStationsWindowFixture::SetUp();
        // An ASSERT that fails in the base set-up leaves that function alone, so without this
        // check the code below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        context.languageTexts = LoadLanguageTable(DRIVEDESK_RESOURCE_DB);
        for (std::size_t i = 0; i < context.stationList.Count(); ++i) {
            StationEntry* entry = context.stationList.At(i);
            // The icons have to be on the bus before HealthMark can find a station's mark.
            window->GetNetBus()->AddDevice(*entry, entry->station);
        }
        // The page is brought to the front and settled first, so that the list has its size when
        // VisibleRows is checked below.
        window->ShowPage(main_window::kTrafficPageIndex);
        Settle();
        list = dynamic_cast<TrafficList*>(Find("TrafficList"));
        table = dynamic_cast<HealthTable*>(Find("TrafficHealth"));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(table, nullptr);
        ASSERT_GT(list->VisibleRows(), 5);
    }
    TrafficPageCommands& Page() { return window->TrafficPage(); }
    void Record(const TrafficFrame& frame) { context.traffic->Record(frame); }
    // Records the frames and lets the page take them, as its timer would.
    void RecordAndTake(const std::vector<TrafficFrame>& frames) {
        for (const TrafficFrame& frame : frames) Record(frame);
        // Recording alone changes nothing on the page; Tick is what moves the frames from the tap
        // to the list and the counts.
        Page().Tick();
    }
    // A read that station answers, one whose answer is damaged and then never comes, by turns.
    std::vector<TrafficFrame> Exchanges(uint8_t station, int count, bool everyThirdDamaged, int64_t& now) {
        std::vector<TrafficFrame> frames;
        // A good exchange gives two frames and a damaged one three. With count 3 and damage on,
        // the exchange at i = 2 is damaged, which makes 2 + 2 + 3 = 7 frames.
        for (int i = 0; i < count; ++i) {
            const int64_t sent = now;
            frames.push_back(OfStation(Frame(TrafficDirection::Sent, TrafficVerdict::Request, kReadRequest, sent), station));
            if (everyThirdDamaged && i % 3 == 2) {
                frames.push_back(OfStation(
                    Frame(TrafficDirection::Received, TrafficVerdict::CrcError, kReadAnswer, sent + 9000, sent), station));
                frames.push_back(OfStation(
                    Frame(TrafficDirection::Received, TrafficVerdict::NoAnswer, {}, sent + 100000, sent), station));
            } else {
                frames.push_back(OfStation(
                    Frame(TrafficDirection::Received, TrafficVerdict::Answer, kReadAnswer, sent + 8000, sent), station));
            }
            // The next request goes out 200 ms later, after the 100 ms at which a missing answer
            // is noted, so times keep rising. The caller's clock is moved on, and a following call
            // continues from there.
            now += 200000;
        }
        return frames;
    }
    // Looks through the bus from the first station position on and returns null when no icon has
    // the address, so callers check the result before they use it.
    ui::Progress* HealthMark(int32_t station) {
        NetBus* bus = window->GetNetBus();
        for (int i = NetBus::kFirstStation; i < bus->GetCount(); ++i) {
            StationIcon* icon = bus->IconAt(i);
            if (icon->GetStationAddress() == station) {
                return dynamic_cast<ui::Progress*>(icon->FindControl(QStringLiteral("HealthMark")));
            }
        }
        return nullptr;
    }
    static QColor MarkColor(ui::Progress* mark) { return mark->GetBkColor(); }

    TrafficList* list = nullptr;
    HealthTable* table = nullptr;
};

// The expected columns of one frame. The time column is missing here because the test works it out
// from the frame's own time.
struct RowCase {
    const char* name;
    TrafficFrame frame;
    const char* delta;
    const char* direction;
    const char* meaning;
    const char* hex;
    const char* verdict;
    bool coloured;
};

class TrafficRows : public TrafficPage, public ::testing::WithParamInterface<RowCase> {};

TEST_P(TrafficRows, ShowTheFrameInColumnsWithItsBytesOnTheBus) {
    const RowCase& row = GetParam();
    // The first frame is the zero of the time column.
    RecordAndTake({Frame(TrafficDirection::Sent, TrafficVerdict::Request, kReadRequest, kStartUs), row.frame});
    ASSERT_EQ(list->ShownCount(), 2u);
    // The request is frame 1 and the frame under test is frame 2, and RowOf takes that sequence
    // number.
    ColumnRow* shown = list->RowOf(2);
    ASSERT_NE(shown, nullptr);
    const QStringList cells = shown->Cells();
    ASSERT_EQ(cells.size(), 7);
    // Microseconds become milliseconds with three decimals: 12345 µs after the start is shown as
    // 12.345.
    EXPECT_EQ(cells[0], QString::number((row.frame.timeUs - kStartUs) / 1000.0, 'f', 3));
    EXPECT_EQ(cells[1], QString::fromUtf8(row.delta));
    EXPECT_EQ(cells[2], QString::fromUtf8(row.direction));
    EXPECT_EQ(cells[3], QStringLiteral("1"));
    EXPECT_EQ(cells[4], QString::fromUtf8(row.meaning));
    EXPECT_EQ(cells[5], QString::fromUtf8(row.hex));
    EXPECT_EQ(cells[6], QString::fromUtf8(row.verdict));
    // An invalid colour means the row has none of its own. Of the cases below just the plain
    // answer is like that; a resend is coloured too.
    EXPECT_EQ(shown->RowColor().isValid(), row.coloured);
    // On the accessibility bus as an item of the list, its name the whole line with the bytes.
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(shown);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Description), QStringLiteral("Traffic/2"));
    EXPECT_TRUE(item->text(QAccessible::Name).contains(QString::fromUtf8(row.hex)));
    EXPECT_TRUE(item->text(QAccessible::Name).contains(QString::fromUtf8(row.verdict)));
    // The link is checked from the parent's side as well: the list must name the row among its
    // children.
    EXPECT_GE(QAccessible::queryAccessibleInterface(list)->indexOfChild(item), 0);
}

// Delta is the time since the request, so it is empty for the resend and for the wrong station,
// which carry no request time. The no-answer frame has no bytes, so its meaning and hex are empty
// while its station still shows as 1.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, TrafficRows,
    ::testing::Values(
        RowCase{"Answer", Frame(TrafficDirection::Received, TrafficVerdict::Answer, kReadAnswer, kStartUs + 12345, kStartUs),
                "12.345", "←", "answer 5000", "01 03 02 13 88 B5 12", "answer", false},
        RowCase{"Resend", Frame(TrafficDirection::Sent, TrafficVerdict::Resend, kReadRequest, kStartUs + 500000),
                "", "→", "read 0x0102 ×1", "01 03 01 02 00 01 24 36", "resend", true},
        RowCase{"Exception", Frame(TrafficDirection::Received, TrafficVerdict::Exception, kRefusal, kStartUs + 7000, kStartUs),
                "7.000", "←", "exception 2: illegal data address", "01 83 02 C0 F1", "exception", true},
        RowCase{"CrcError", Frame(TrafficDirection::Received, TrafficVerdict::CrcError, kReadAnswer, kStartUs + 9500, kStartUs),
                "9.500", "←", "answer 5000", "01 03 02 13 88 B5 12", "CRC error", true},
        RowCase{"NoAnswer", OfStation(Frame(TrafficDirection::Received, TrafficVerdict::NoAnswer, {}, kStartUs + 300000, kStartUs), 1),
                "300.000", "←", "", "", "no answer", true},
        RowCase{"WrongStation", Frame(TrafficDirection::Received, TrafficVerdict::WrongStation, kReadAnswer, kStartUs + 4000),
                "", "←", "answer 5000", "01 03 02 13 88 B5 12", "wrong station", true}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

TEST_F(TrafficPage, StationAndErrorFiltersShowOnlyTheirFrames) {
    int64_t now = kStartUs;
    // Six exchanges with damage at i = 2 and i = 5 give 4 x 2 + 2 x 3 = 14 frames. The healthy
    // station adds 12, so the list starts with 26.
    std::vector<TrafficFrame> frames = Exchanges(1, 6, true, now);
    const std::vector<TrafficFrame> healthy = Exchanges(2, 6, false, now);
    frames.insert(frames.end(), healthy.begin(), healthy.end());
    RecordAndTake(frames);
    ASSERT_EQ(list->ShownCount(), frames.size());

    auto* station = dynamic_cast<ui::ComboBox*>(Find("TrafficStation"));
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(station->GetCount(), 3);  // all, 1, 2
    station->SelectItem(2, true);
    EXPECT_EQ(list->ShownCount(), healthy.size());
    // The list hands out indices into the history and not copies of the frames, so the frame
    // behind a row is looked up there.
    for (uint64_t index : list->ShownIndices()) EXPECT_EQ(Page().History().At(index).station, 2);

    auto* errorsOnly = dynamic_cast<ui::CheckBox*>(Find("TrafficErrorsOnly"));
    ASSERT_NE(errorsOnly, nullptr);
    // The station filter is still on 2, so this checks both filters working together.
    errorsOnly->SetCheck(true);
    EXPECT_EQ(list->ShownCount(), 0u);  // station 2 had no error
    station->SelectItem(0, true);
    // Station 1: two damaged exchanges, each a CRC error and a no-answer.
    ASSERT_EQ(list->ShownCount(), 4u);
    for (uint64_t index : list->ShownIndices()) EXPECT_TRUE(Page().History().At(index).IsError());

    // With both filters open again the full number returns, which shows that filtering hides
    // frames and does not remove them.
    errorsOnly->SetCheck(false);
    EXPECT_EQ(list->ShownCount(), frames.size());
}

TEST_F(TrafficPage, PauseHoldsNewRowsBackAndResumeShowsThem) {
    int64_t now = kStartUs;
    RecordAndTake(Exchanges(1, 2, false, now));
    ASSERT_EQ(list->ShownCount(), 4u);
    auto* pause = dynamic_cast<ui::CheckBox*>(Find("TrafficPause"));
    ASSERT_NE(pause, nullptr);
    pause->SetCheck(true);
    // Three more exchanges make six frames. They wait while the list stays at 4, and the request
    // count still goes from 2 to 5.
    RecordAndTake(Exchanges(1, 3, false, now));
    EXPECT_EQ(list->ShownCount(), 4u);
    EXPECT_EQ(Page().WaitingCount(), 6u);
    // Counting goes on while paused.
    EXPECT_EQ(Page().Health().Of(1).requests, 5u);

    pause->SetCheck(false);
    // The 4 rows shown before and the 6 that waited make 10, and nothing is left waiting.
    EXPECT_EQ(list->ShownCount(), 10u);
    EXPECT_EQ(Page().WaitingCount(), 0u);
    EXPECT_NE(list->RowOf(10), nullptr);  // following the end
}

TEST_F(TrafficPage, ViewFollowsTheEndUntilScrolledUp) {
    int64_t now = kStartUs;
    // Twenty exchanges are 40 frames, more than fit in view, so following the end puts row 40 in
    // view and row 1 out of it.
    RecordAndTake(Exchanges(1, 20, false, now));
    EXPECT_NE(list->RowOf(40), nullptr);
    EXPECT_EQ(list->RowOf(1), nullptr);  // only the rows in view exist

    // ScrollToRow counts positions from 0 while RowOf takes sequence numbers from 1, so position 0
    // is frame 1.
    list->ScrollToRow(0);
    ASSERT_NE(list->RowOf(1), nullptr);
    RecordAndTake(Exchanges(1, 5, false, now));
    EXPECT_NE(list->RowOf(1), nullptr);
    EXPECT_EQ(list->RowOf(50), nullptr);

    // Going back to the very end turns following on again: 50 frames and one more exchange make
    // 52, and the last of them must be in view.
    list->ScrollToRow(list->ScrollBar()->maximum());
    RecordAndTake(Exchanges(1, 1, false, now));
    EXPECT_NE(list->RowOf(52), nullptr);
}

TEST_F(TrafficPage, ClearEmptiesTheListAndTheTimeStartsAgain) {
    int64_t now = kStartUs;
    RecordAndTake(Exchanges(1, 3, false, now));
    // The notification goes through the paint manager under the name of a click, so the page's own
    // handling of the button is what runs.
    window->GetPaintManager().SendNotify(Find("TrafficClear"), QStringLiteral("click"));
    EXPECT_EQ(list->ShownCount(), 0u);
    EXPECT_EQ(Page().History().Size(), 0u);
    RecordAndTake(Exchanges(1, 1, false, now));
    ASSERT_EQ(list->ShownCount(), 2u);
    // Frames 1 to 6 were cleared, so the new ones are 7 and 8. The numbering goes on, but the time
    // column takes its zero from frame 7.
    EXPECT_EQ(list->RowOf(7)->Cells()[0], QStringLiteral("0.000"));
}

TEST_F(TrafficPage, CsvHoldsTheShownFramesLineForLine) {
    int64_t now = kStartUs;
    std::vector<TrafficFrame> frames = Exchanges(1, 3, true, now);
    frames.push_back(Frame(TrafficDirection::Received, TrafficVerdict::Exception, kRefusal, now + 5000, now));
    RecordAndTake(frames);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("traffic"));
    // Stands in for the file dialog. The path has no ending, and the file is opened below with
    // .csv, so the export has to add it.
    Page().SetFileChooser([&](const QString&) { return path; });
    window->GetPaintManager().SendNotify(Find("TrafficExportCsv"), QStringLiteral("click"));

    QFile file(path + QStringLiteral(".csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The text ends with a line break, so the split leaves an empty last piece. Without removing
    // it the count would be one more than the header and the frames.
    lines.removeLast();
    ASSERT_EQ(lines.size(), static_cast<int>(frames.size()) + 1);
    EXPECT_EQ(lines[0], QStringLiteral("sequence,time_ms,delta_ms,direction,station,function,verdict,meaning,hex"));
    EXPECT_EQ(lines[1], QStringLiteral("1,0.000,,sent,1,3,request,\"read 0x0102 ×1\",01 03 01 02 00 01 24 36"));
    EXPECT_EQ(lines[2], QStringLiteral("2,8.000,8.000,received,1,3,answer,\"answer 5000\",01 03 02 13 88 B5 12"));
    // The third exchange starts at 400 ms and its missing answer is noted 100 ms later, hence
    // 500.000. With no bytes the function is 0, the meaning is an empty quoted text and the hex
    // field is empty.
    EXPECT_EQ(lines[7], QStringLiteral("7,500.000,100.000,received,1,0,no_answer,\"\","));
    EXPECT_EQ(lines[8], QStringLiteral(
                            "8,605.000,5.000,received,1,3,exception,\"exception 2: illegal data address\",01 83 02 C0 F1"));
    for (int i = 1; i < lines.size(); ++i) EXPECT_TRUE(lines[i].startsWith(QString::number(i) + ','));
}

TEST_F(TrafficPage, KeepsOnlyTheLastHundredThousandFrames) {
    // The surplus of 1234 is what the history must let go, which makes 1235 the oldest sequence
    // number left.
    constexpr uint64_t kRecorded = TrafficHistory::kCapacity + 1234;
    const TrafficFrame request = Frame(TrafficDirection::Sent, TrafficVerdict::Request, kReadRequest, kStartUs);
    uint64_t recorded = 0;
    while (recorded < kRecorded) {
        // The tap holds a few thousand between takes, as the timer empties it.
        for (std::size_t i = 0; i < TrafficTap::kCapacity / 2 && recorded < kRecorded; ++i, ++recorded) Record(request);
        // The tap is emptied after at most half its capacity, so a loss can come just from the
        // limit of the history.
        Page().Tick();
    }
    // Confirms that the tap lost nothing on the way; otherwise the sequence numbers checked below
    // would prove little.
    EXPECT_EQ(Page().DroppedCount(), 0u);
    EXPECT_EQ(Page().History().Size(), TrafficHistory::kCapacity);
    EXPECT_EQ(list->ShownCount(), TrafficHistory::kCapacity);
    const std::vector<uint64_t> shown = list->ShownIndices();
    // An index says where the frame is in the history, while the sequence number says which frame
    // it is. Comparing the latter at both ends shows that the oldest frames went and the newest
    // stayed.
    EXPECT_EQ(Page().History().At(shown.front()).sequence, kRecorded - TrafficHistory::kCapacity + 1);
    EXPECT_EQ(Page().History().At(shown.back()).sequence, kRecorded);
    EXPECT_NE(list->RowOf(kRecorded), nullptr);
}

TEST_F(TrafficPage, HealthOfASickStationFallsWhileAHealthyOneStaysWhole) {
    int64_t now = kStartUs;
    ui::Progress* sickMark = HealthMark(1);
    ui::Progress* healthyMark = HealthMark(2);
    ASSERT_NE(sickMark, nullptr);
    ASSERT_NE(healthyMark, nullptr);
    EXPECT_EQ(sickMark->accessibleDescription(), QStringLiteral("NetBus/1/health"));
    // Taken before any traffic, so that the reset at the end can be compared with the colour of a
    // station without counts.
    const QColor grey = MarkColor(sickMark);

    std::vector<TrafficFrame> frames = Exchanges(1, 30, true, now);
    const std::vector<TrafficFrame> healthy = Exchanges(2, 30, false, now);
    frames.insert(frames.end(), healthy.begin(), healthy.end());
    RecordAndTake(frames);

    // Ten of the 30 exchanges are damaged, and each of those counts both as a CRC error and as a
    // missing answer. That leaves 20 answers to 30 requests, about two thirds and well below 80.
    const HealthFigures sick = Page().Health().Of(1);
    EXPECT_EQ(sick.requests, 30u);
    EXPECT_EQ(sick.crcErrors, 10u);
    EXPECT_EQ(sick.noAnswers, 10u);
    EXPECT_LT(sick.answeredPercent, 80);
    EXPECT_EQ(sickMark->GetValue(), sick.answeredPercent);
    QAccessibleInterface* sickOnBus = QAccessible::queryAccessibleInterface(sickMark);
    ASSERT_NE(sickOnBus, nullptr);
    ASSERT_NE(sickOnBus->valueInterface(), nullptr);
    // The percentage must be the same in the figures, on the mark and through the accessibility
    // interface.
    EXPECT_EQ(sickOnBus->valueInterface()->currentValue().toInt(), sick.answeredPercent);
    EXPECT_EQ(MarkColor(sickMark), QColor(0xD9, 0x30, 0x30));
    EXPECT_TRUE(sickMark->GetToolTip().contains(QStringLiteral("10 no answers")));
    EXPECT_EQ(healthyMark->GetValue(), 100);
    EXPECT_EQ(MarkColor(healthyMark), QColor(0x2E, 0xAD, 0x4B));

    ASSERT_EQ(table->RowCount(), 2);
    const QStringList row = table->RowOf(1)->Cells();
    EXPECT_EQ(row[1], QStringLiteral("30"));   // requests
    EXPECT_EQ(row[2], QStringLiteral("20"));   // answers
    EXPECT_EQ(row[3], QStringLiteral("10"));   // no answers
    EXPECT_EQ(row[4], QStringLiteral("10"));   // CRC errors
    // The answers are built 8000 µs after their requests, which gives 8.0. The damaged frames at 9
    // ms do not change it.
    EXPECT_EQ(row[6], QStringLiteral("8.0"));  // last response ms
    EXPECT_EQ(row[10], QString::number(sick.answeredPercent));
    EXPECT_EQ(table->RowOf(2)->Cells()[10], QStringLiteral("100"));

    window->GetPaintManager().SendNotify(Find("TrafficResetHealth"), QStringLiteral("click"));
    EXPECT_EQ(table->RowCount(), 0);
    EXPECT_EQ(MarkColor(sickMark), grey);
    // A station without counts shows a full 100 in grey, so the colour and not the value tells it
    // from a healthy one.
    EXPECT_EQ(sickMark->GetValue(), 100);
    // The frames stay in the list; only the counts start again.
    EXPECT_EQ(list->ShownCount(), frames.size());
}

TEST_F(TrafficPage, AStationBetweenEightyAndNinetyFiveIsMarkedOrange) {
    int64_t now = kStartUs;
    std::vector<TrafficFrame> frames = Exchanges(2, 9, false, now);
    // The tenth exchange is built by hand, because a damaged one from Exchanges would add a CRC
    // error. Nine answers to ten requests give 90, which lies between the green and the red of the
    // test before.
    frames.push_back(OfStation(Frame(TrafficDirection::Sent, TrafficVerdict::Request, kReadRequest, now), 2));
    frames.push_back(OfStation(Frame(TrafficDirection::Received, TrafficVerdict::NoAnswer, {}, now + 100000, now), 2));
    RecordAndTake(frames);
    EXPECT_EQ(HealthMark(2)->GetValue(), 90);
    EXPECT_EQ(MarkColor(HealthMark(2)), QColor(0xF0, 0xA0, 0x20));
}

}  // namespace
