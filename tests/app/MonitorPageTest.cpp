/*
 * Drives the monitor page through the real main window with demo stations but no device exchange:
 * clicks and menu commands go in at one end, and the records left on the command and request
 * queues are read at the other. Replies are built by hand and given to the monitor layer, or
 * finished samples to the view sink, and the event loop then runs until the widgets show them. Two
 * parameterised suites check setting texts and state words case by case. Other tests cover
 * sampling runs, polling, the layer's wake-ups, the CAN connection and the CSV export.
 */
#include <QTemporaryDir>
#include <memory>

#include "AppTestSupport.h"
#include "app/BusMenus.h"
#include "app/MonitorPageCommands.h"
#include "app/ParameterCommands.h"
#include "comm/RZM_CanlinkCard.h"
#include "devicedata/DataBaseFolder.h"
#include "devicedata/DeviceDataLoader.h"
#include "layers/MonitorLayerThread.h"
#include "layers/MonitorViewSink.h"
#include "protocol/DriveCodes.h"
#include "tests/support/TestObservers.h"
#include "ui/CheckBox.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/ListBody.h"
#include "ui/Progress.h"
#include "ui/TabLayout.h"
#include "views/MonitorList.h"
#include "views/MonitorNet.h"
#include "views/StationIcon.h"
#include "views/WaveformChart.h"

namespace {

constexpr uint32_t kRunRegister = 0x2000;
constexpr uint32_t kFrequencySetpoint = 0x2001;

// The demo stations' main window with the exchange thread stopped, so that the command queue keeps what
// the commands put on it.
class MonitorPage : public DemoStationsWindowFixture {
protected:
    void SetUp() override {
        DemoStationsWindowFixture::SetUp();
        // A fatal assertion in the base setup returns only from that function, so the failure is
        // checked here before the context is used.
        if (HasFatalFailure()) return;
        context.exchangeThread->Quit();
        context.exchangeThread->Stop();
        view = dynamic_cast<MonitorNet*>(window->GetMonitorNet());
        ASSERT_NE(view, nullptr);
    }

    // Empties the queue, so a second call returns only what was queued since the first; the tests
    // rely on this to show that a later click sent nothing.
    std::vector<MessageRecord> TakeCommands() {
        std::vector<MessageRecord> commands;
        MessageRecord record;
        while (context.commandQueue->Get(record)) commands.push_back(record);
        return commands;
    }
    void Click(ui::Control* control) {
        // A missing control fails the test here, but the assertion leaves only this helper and the
        // caller goes on.
        ASSERT_NE(control, nullptr);
        window->GetPaintManager().SendNotify(control, QStringLiteral("click"));
    }
    ui::Edit* SettingEdit(InventerMonitorGroup* group) {
        return dynamic_cast<ui::Edit*>(
            group->Rows(group->SettingList()).at(0)->GetItemAt(MonitorListElement::kEditChild));
    }
    ui::Control* SettingWriteButton(InventerMonitorGroup* group) {
        return group->Rows(group->SettingList()).at(0)->GetItemAt(MonitorListElement::kWriteChild);
    }
    MonitorLayerThread& Layer() { return *context.MonitorLayer(); }

    MonitorNet* view = nullptr;
};

// A button's value is its index plus one: index 5 writes 6 here, and index 0 writes 1 in a later
// test. The value travels low byte first, so 6 gives data[0] = 6 and data[1] = 0. A button added
// after the seven has no command and must leave the queue empty.
TEST_F(MonitorPage, RunButtonsWriteTheirCommandAndAButtonBeyondThemNothing) {
    ASSERT_EQ(window->MonitorPage().AddGroup(1), 1);
    InventerMonitorGroup* group = view->FindGroup(1);
    const std::vector<ui::Button*> buttons = group->RunButtons();
    ASSERT_EQ(buttons.size(), 7u);
    Click(buttons[5]);  // "Stop", value 6
    std::vector<MessageRecord> sent = TakeCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].station, 1u);
    EXPECT_EQ(sent[0].function, FunctionCode::kWriteRegister);
    EXPECT_EQ(sent[0].Address(), kRunRegister);
    EXPECT_EQ(sent[0].data[0], 6);
    EXPECT_EQ(sent[0].data[1], 0);

    auto* extra = new ui::Button;
    group->RunControl()->Add(extra);
    Click(extra);
    EXPECT_TRUE(TakeCommands().empty());
}

// The monitor and parameter pages, while empty, say how to fill them, and stop saying it once filled.
TEST_F(MonitorPage, EmptyPagesSayHowToFillThem) {
    ui::Control* monitorHint = Find("MonitorPageHint");
    ASSERT_NE(monitorHint, nullptr);
    EXPECT_TRUE(monitorHint->GetText().contains(QStringLiteral("Add to monitor")));
    EXPECT_TRUE(monitorHint->IsVisible());
    ASSERT_EQ(window->MonitorPage().AddGroup(1), 1);
    EXPECT_FALSE(monitorHint->IsVisible());
    EXPECT_TRUE(window->MonitorPage().RemoveStation(1));
    EXPECT_TRUE(monitorHint->IsVisible());

    auto* list = dynamic_cast<ui::List*>(Find("ParameterList"));
    ASSERT_NE(list, nullptr);
    ui::Label* parameterHint = list->GetBody()->GetEmptyHint();
    ASSERT_NE(parameterHint, nullptr);
    EXPECT_EQ(parameterHint->GetName(), QStringLiteral("ParameterListHint"));
    EXPECT_EQ(parameterHint->accessibleDescription(), QStringLiteral("ParameterListHint"));
    EXPECT_TRUE(parameterHint->GetText().contains(QStringLiteral("Show parameters")));
    // The list is laid out before each look at its hint, so the check does not wait for the event
    // loop. isHidden tells of the label's own state, whether or not the page around it is in
    // front.
    list->GetBody()->LayoutNow();
    EXPECT_FALSE(parameterHint->isHidden());
    window->ParameterArea().LoadStationParameters(*context.stationList.Find(1));
    list->GetBody()->LayoutNow();
    EXPECT_TRUE(parameterHint->isHidden());
    list->RemoveAll();
    list->GetBody()->LayoutNow();
    EXPECT_FALSE(parameterHint->isHidden());
}

// With the exchange thread stopped, the read of station 1 cannot complete and its button stays
// disabled. The run command for station 2 must still be queued, and as the only record there: the
// read puts none on the command queue.
TEST_F(MonitorPage, RunCommandsGoOutWhileAParameterOperationRuns) {
    window->MonitorPage().AddGroup(2);
    window->ParameterArea().LoadStationParameters(*context.stationList.Find(1));
    Click(Find("ReadAllParam"));
    Settle();
    EXPECT_FALSE(Find("ReadAllParam")->IsEnabled());
    Click(view->FindGroup(2)->RunButtons().at(0));
    const std::vector<MessageRecord> sent = TakeCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].station, 2u);
    EXPECT_EQ(sent[0].data[0], 1);
}

// One typed text, what the box shows afterwards and what is sent. With format "0.01" the sent
// number is the text times 100: 12.34 becomes 1234, and 12.3 becomes 1230 and is shown as 12.30.
// 600.00 would be 60000, above the limit of 50000, and -1 is below 0. A box that already shows one
// of the messages keeps it; it is not judged as letters, which would turn it into "Input Error!".
struct SettingCase {
    const char* name;
    const char* typed;
    const char* shownAfter;
    int sentValue;  // -1: nothing is sent
};

class SettingWrite : public MonitorPage, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(SettingWrite, SendsOnlyACheckedValue) {
    const SettingCase& c = GetParam();
    window->MonitorPage().AddGroup(1);
    InventerMonitorGroup* group = view->FindGroup(1);
    SettingEdit(group)->SetText(QString::fromUtf8(c.typed));
    Click(SettingWriteButton(group));
    const std::vector<MessageRecord> sent = TakeCommands();
    EXPECT_EQ(SettingEdit(group)->GetText(), QString::fromUtf8(c.shownAfter));
    if (c.sentValue < 0) {
        EXPECT_TRUE(sent.empty());
        return;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Address(), kFrequencySetpoint);
    // Low byte first: 1234 is 0x04D2, so 210 + 256 * 4.
    EXPECT_EQ(sent[0].data[0] + 256 * sent[0].data[1], c.sentValue);
}

// The frequency setpoint has format "0.01" and the range 0 to 50000.
INSTANTIATE_TEST_SUITE_P(
    Texts, SettingWrite,
    ::testing::Values(SettingCase{"Valid", "12.34", "12.34", 1234},
                      SettingCase{"TooLargeIsRefusedWithItsMessage", "600.00", "Value too large!", -1},
                      SettingCase{"Empty", "", "", -1},
                      SettingCase{"ShowsTooSmall", "Value too small!", "Value too small!", -1},
                      SettingCase{"ShowsTooLarge", "Value too large!", "Value too large!", -1},
                      SettingCase{"ShowsNotFit", "Input not fit!", "Input not fit!", -1},
                      SettingCase{"ShowsInputError", "Input Error!", "Input Error!", -1},
                      SettingCase{"Letters", "abc", "Input Error!", -1},
                      SettingCase{"TrailingLetters", "12abc", "Input Error!", -1},
                      SettingCase{"BelowTheLimit", "-1", "Value too small!", -1},
                      SettingCase{"Tidied", "12.3", "12.30", 1230}),
    [](const auto& info) { return std::string(info.param.name); });

// Leaving the box runs the same check and shows its outcome, but sends nothing.
TEST_P(SettingWrite, LeavingTheBoxChecksTheTextWithoutSending) {
    const SettingCase& c = GetParam();
    window->MonitorPage().AddGroup(1);
    InventerMonitorGroup* group = view->FindGroup(1);
    SettingEdit(group)->SetText(QString::fromUtf8(c.typed));
    window->GetPaintManager().SendNotify(SettingEdit(group), QStringLiteral("killfocus"));
    EXPECT_EQ(SettingEdit(group)->GetText(), QString::fromUtf8(c.shownAfter));
    EXPECT_TRUE(TakeCommands().empty());
}

// Start takes over the panel's values and the station selected at that moment, sets the mode word
// and disables its own button; cancel undoes the last two.
TEST_F(MonitorPage, StartAndCancelDriveTheModeWordAndTheStartButton) {
    // The panel reads each box's leading digits, as a C reader of the number would.
    dynamic_cast<ui::Edit*>(Find("SampleBaudRate"))->SetText("100x");
    dynamic_cast<ui::Edit*>(Find("SampleCounts"))->SetText(" 250 samples");
    dynamic_cast<ui::Edit*>(Find("Channel3Edit"))->SetText("7");
    dynamic_cast<ui::Edit*>(Find("Channel4Edit"))->SetText("x9");
    context.SelectStation(2);
    Click(Find("StartSample"));
    EXPECT_EQ(context.modeWord.Get(), CommContext::kModeSampling);
    EXPECT_EQ(context.samplingContext.Rate(), 100);
    EXPECT_EQ(context.samplingContext.SampleCount(), 250);
    EXPECT_EQ(context.samplingContext.Channel(3), 7);
    EXPECT_EQ(context.samplingContext.Channel(4), 0);
    EXPECT_EQ(context.samplingContext.Station(), 2);
    EXPECT_FALSE(Find("StartSample")->IsEnabled());
    Click(Find("CancelSample"));
    EXPECT_EQ(context.modeWord.Get(), CommContext::kModeNormal);
    EXPECT_TRUE(Find("StartSample")->IsEnabled());
}

// A call to QueuePolls queues requests for one group and the next call takes the next group, so
// two passes give stations 1 and 2. The selected station, 2, must neither be preferred nor make
// the layer leave out the other.
TEST_F(MonitorPage, EveryGroupIsPolledInTurnWhicheverStationWasSelected) {
    window->MonitorPage().AddGroup(1);
    window->MonitorPage().AddGroup(2);
    // As a click on the second group does.
    context.SelectStation(2);
    std::vector<uint32_t> stations;
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_GT(Layer().QueuePolls(), 0);
        MessageRecord poll;
        // The first record tells the station, and draining the rest checks that the pass held no
        // other. It also leaves the queue empty for the next pass.
        ASSERT_TRUE(context.requestQueue->Get(poll));
        stations.push_back(poll.station);
        while (context.requestQueue->Get(poll)) EXPECT_EQ(poll.station, stations.back());
    }
    EXPECT_EQ(stations, (std::vector<uint32_t>{1, 2}));
}

TEST_F(MonitorPage, ACanConnectionEmptiesTheMonitorLayersInbox) {
    setenv("DRIVEDESK_CAN", "virtual", 1);
    context.linkType = CommContext::kCanLink;
    // The page is not shown, so the layer leaves what it was given in its inbox.
    MessageRecord stale = MessageRecord::ReadRequest(1, 0x3000, 1);
    stale.byteCount = 2;
    ASSERT_TRUE(Layer().Inbox().Put(stale));
    Click(Find("ConnectDevice"));
    ASSERT_TRUE(context.canCard->IsOpen());
    EXPECT_FALSE(Layer().Inbox().HasData());
    context.canCard->Close();
}

TEST_F(MonitorPage, ShowingThePageAndStartingARunWakeTheSleepingLayer) {
    // From its next wait on, only an event ends the layer's sleep.
    Layer().SetLongestWait(std::chrono::hours(1));
    // The wait under way may still have the old limit. Once the count has risen and the layer
    // waits again, the new wait can last an hour, so a later rise of the count does not come from
    // a timeout.
    const uint64_t waits = Layer().WaitsEnded();
    ASSERT_TRUE(WaitFor([&] { return Layer().WaitsEnded() > waits && Layer().IsWaiting(); }));
    const uint64_t beforePage = Layer().WaitsEnded();
    ClickControl(Find("MonitorArea"));
    ASSERT_TRUE(context.monitorPageShown.load());
    ASSERT_TRUE(WaitFor([&] { return Layer().WaitsEnded() > beforePage; }));
    EXPECT_NE(Layer().LastWakeReasons() & WakeEvent::kMessage, 0u);

    // The layer has to be asleep again before the second count is taken, or a wait ended by the
    // page change could be taken for the work of the start button.
    ASSERT_TRUE(WaitFor([&] { return Layer().IsWaiting(); }));
    const uint64_t beforeRun = Layer().WaitsEnded();
    Click(Find("StartSample"));
    ASSERT_TRUE(WaitFor([&] { return Layer().WaitsEnded() > beforeRun; }));
    EXPECT_NE(Layer().LastWakeReasons() & WakeEvent::kMessage, 0u);
}

// A device of its own: state words with a bit test (mask 0x0004) and an equality test (mask 3).
std::unique_ptr<StationEntry> TestInverter(int32_t address) {
    auto entry = std::make_unique<StationEntry>();
    DeviceData& data = entry->Data();
    // Both records read register 0x2100, so a single reply decides both indicators. The last field
    // picks the test: 1 for the bit, 0 for equality.
    data.stateWords.Append(std::make_unique<StateWordRecord>(StateWordRecord{0x2100, 0x0004, "Ready", 1}));
    data.stateWords.Append(std::make_unique<StateWordRecord>(StateWordRecord{0x2100, 3, "Stopped", 0}));
    data.monitorParams.Append(
        std::make_unique<MonitorParamRecord>(MonitorParamRecord{0x1001, "Output frequency"}));
    auto setting = std::make_unique<SelfDefRecord>();
    setting->name = "Setpoint";
    setting->formatCode = "1";
    setting->registerAddress = 0x2001;
    setting->maximum = 100;
    data.selfDefs.Append(std::move(setting));
    entry->SetStation(address);
    return entry;
}

// The words tell the two tests apart. 0x0006 has bit 0x0004 and is not 3; 0x0003 lacks the bit and
// equals 3. 0x0007 has the bit and also both bits of 3, yet is not equal to 3, so a mask test in
// place of equality would show Stopped.
struct StateCase {
    const char* name;
    uint16_t word;
    bool ready;    // kind 1, mask 0x0004
    bool stopped;  // kind 0, mask 3
};

class StateWordShown : public MonitorPage, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateWordShown, AsTheLayerDecidesForAReply) {
    const StateCase& c = GetParam();
    // Address 9 is free beside the demo stations 1 and 2. The entry goes into the list before
    // AddGroup, whose rows come from its records.
    context.stationList.Append(TestInverter(9));
    window->MonitorPage().AddGroup(9);
    InventerMonitorGroup* group = view->FindGroup(9);
    MonitorListElement* ready = group->Rows(group->StateWordList()).at(0);
    MonitorListElement* stopped = group->Rows(group->StateWordList()).at(1);
    // Start from the opposite of what is expected, so the reply must change both.
    ready->SetIndicator(!c.ready);
    stopped->SetIndicator(!c.stopped);
    MessageRecord reply = MessageRecord::ReadRequest(9, 0x2100, 1);
    reply.byteCount = 2;
    reply.SetValue(0, c.word);
    Layer().ApplyReply(reply);
    // The event loop runs until both match, as the layer's result need not reach the widgets
    // within the call.
    EXPECT_TRUE(ProcessEventsUntil(
        [&] { return ready->IsIndicatorOn() == c.ready && stopped->IsIndicatorOn() == c.stopped; }));
}

INSTANTIATE_TEST_SUITE_P(Words, StateWordShown,
                         ::testing::Values(StateCase{"Word0006", 0x0006, true, false},
                                           StateCase{"Word0003", 0x0003, false, true},
                                           StateCase{"Word0007", 0x0007, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonitorPage, TickedValuesShowRepliesAndTheDescriptionFollowsTheTickBoxes) {
    window->MonitorPage().AddGroup(1);
    window->MonitorPage().AddGroup(2);
    InventerMonitorGroup* group = view->FindGroup(2);
    MonitorListElement* frequency = group->Rows(group->ValueList()).at(1);
    dynamic_cast<ui::CheckBox*>(frequency->GetItemAt(MonitorListElement::kPollChild))->SetCheck(true);
    // The tick has to reach the shared group description, and for station 2 only; the same row of
    // station 1 stays unpolled.
    const std::vector<MonitorGroup> groups = context.monitorGroups.Snapshot();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].station, 2);
    EXPECT_TRUE(groups[1].valueRows.at(1).polled);
    EXPECT_FALSE(groups[0].valueRows.at(1).polled);

    MessageRecord reply = MessageRecord::ReadRequest(2, frequency->GetRegisterAddress(), 1);
    reply.byteCount = 2;
    // 0xFFFF is 65535 unsigned, shown with two decimals as 655.35; read as signed it would come
    // out as -0.01.
    reply.SetValue(0, 0xFFFF);
    Layer().ApplyReply(reply);
    EXPECT_TRUE(ProcessEventsUntil([&] { return frequency->ValueText() == "655.35 Hz"; }));
    MonitorListElement* otherFrequency = view->FindGroup(1)->Rows(view->FindGroup(1)->ValueList()).at(1);
    EXPECT_EQ(otherFrequency->ValueText(), " ");
}

// The groups exist twice, as widgets in the view and as entries in the shared description, and a
// command has to change both. Adding or monitoring again must not give a station a second group.
TEST_F(MonitorPage, MenusAddOnceRemoveAndMonitorEveryStation) {
    context.SelectStation(2);
    DeviceMenu deviceMenu(context, window->StationCommands(), nullptr);
    deviceMenu.Receive(DeviceMenu::kAddToMonitor);
    deviceMenu.Receive(DeviceMenu::kAddToMonitor);
    EXPECT_EQ(view->Groups().size(), 1u);
    EXPECT_EQ(context.monitorGroups.Count(), 1u);
    deviceMenu.Receive(DeviceMenu::kRemoveFromMonitor);
    EXPECT_TRUE(view->Groups().empty());
    EXPECT_EQ(context.monitorGroups.Count(), 0u);

    NetBusAreaMenu busMenu(window->StationCommands());
    busMenu.Receive(NetBusAreaMenu::kMonitorAll);
    EXPECT_EQ(window->MonitorPage().GroupStations(), (std::vector<int32_t>{1, 2}));
    busMenu.Receive(NetBusAreaMenu::kMonitorAll);
    EXPECT_EQ(context.monitorGroups.Count(), 2u);
    MonitorAreaMenu monitorMenu(window->StationCommands());
    monitorMenu.Receive(MonitorAreaMenu::kRemoveAllMonitor);
    EXPECT_TRUE(view->Groups().empty());
    EXPECT_EQ(context.monitorGroups.Count(), 0u);
}

TEST_F(MonitorPage, RemovingAllStationsTakesTheirGroups) {
    window->MonitorPage().MonitorAll();
    AnsweringBoxes([&] { window->SendMessage(MainFrameWnd::kMsgRemoveAllDevices); });
    EXPECT_TRUE(view->Groups().empty());
    EXPECT_EQ(context.monitorGroups.Count(), 0u);
}

// Gives a sample a value that tells its channel and place: base + 300 * channel + point, cut to 16
// bits. A channel has 250 points, so a step of 300 keeps the channels apart. For base 0xFF00, or
// 65280, the channels start at 65280, then 65580 - 65536 = 44, 344 and 644, the numbers in the
// first exported row.
SamplingSamples RunSamples(uint16_t base) {
    SamplingSamples samples{};
    for (size_t c = 0; c < samples.size(); ++c) {
        for (size_t p = 0; p < samples[c].size(); ++p)
            samples[c][p] = static_cast<uint16_t>(base + c * 300 + p);
    }
    return samples;
}

TEST_F(MonitorPage, AFinishedRunIsDrawnOnTheWaveformPageAndReplacesTheLastChart) {
    Settle();
    auto* area = dynamic_cast<ui::Container*>(Find("WaveArea"));
    ASSERT_NE(area, nullptr);
    // No run was started by a click, so the button is put into the state it has during one.
    Find("StartSample")->SetEnabled(false);
    MonitorViewSink& sink = *window->MonitorSink();
    sink.SamplingBlockDone(25);
    sink.SamplingFinished(RunSamples(0));
    ASSERT_TRUE(ProcessEventsUntil([&] { return CurrentWaveform(*area) != nullptr; }));
    // Drawn, but the run is not over until the layer says so: no new run may start yet.
    EXPECT_FALSE(Find("StartSample")->IsEnabled());
    sink.SamplingFinished(RunSamples(0xFF00));
    sink.SamplingEnded();
    // The first sample tells the charts apart, 0 for the first run and 0xFF00 for the second; the
    // button comes back only with SamplingEnded.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return CurrentWaveform(*area) != nullptr && CurrentWaveform(*area)->Channels()[0][0] == 0xFF00 &&
               Find("StartSample")->IsEnabled();
    }));
    EXPECT_EQ(area->GetCount(), 1);
    WaveformChart* chart = CurrentWaveform(*area);
    EXPECT_EQ(chart->SeriesCount(), 4);
    EXPECT_EQ(chart->PointCount(3), 250);
    EXPECT_EQ(dynamic_cast<ui::Progress*>(Find("SampleProgress"))->GetValue(), 25);
    EXPECT_EQ(dynamic_cast<ui::TabLayout*>(Find("switch"))->GetCurSel(), 3);

    QTemporaryDir folder;
    const QString csv = folder.filePath("run.csv");
    window->MonitorPage().SetFileChooser([&](const QString&) { return csv; });
    Click(Find("ExportWaveCsv"));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        file.readAll().startsWith("sample,channel1,channel2,channel3,channel4\r\n0,65280,44,344,644\r\n"));
}

}  // namespace
