#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestApplication.h"
#include "devicedata/StationEntry.h"
#include "layers/StationPresence.h"
#include "ui/ImageDescriptor.h"
#include "ui/Progress.h"
#include "views/NetBus.h"
#include "views/StationIcon.h"

namespace {

// The links as the polling sees them. With a line, requests go onto a simulated bus one at a time, in
// order, as a link thread takes them: a station in `answering` answers within the timer period its
// request is taken in; any other holds the line for silentTicks periods (its timeouts and resends)
// and answers nothing. Like the real link, it is ready when no request waits; the one on the line
// does not count.
class FakeLink : public NetBusLink {
public:
    explicit FakeLink(StationPresence& presence) : presence(presence) {}
    bool LinkReady() override { return ready && waiting.empty(); }
    void PutRequest(const MessageRecord& request) override {
        sent.push_back(request);
        if (withLine) waiting.push_back(request);
    }
    bool PollingShown() override { return shown; }
    bool LinkFree() override { return free && LinkReady(); }
    int CheckLimitMs() override { return limitMs; }

    // One timer period of the line.
    void Advance() {
        if (ticksLeft == 0 && !waiting.empty()) {
            onLine = waiting.front();
            waiting.pop_front();
            ticksLeft = Answers(onLine.station) ? 1 : silentTicks;
        }
        if (ticksLeft > 0 && --ticksLeft == 0 && Answers(onLine.station)) {
            presence.MarkOnline(static_cast<int32_t>(onLine.station));
        }
    }
    bool Answers(uint32_t station) const { return answering.count(station) != 0; }
    int ChecksOf(uint32_t station) const {
        return static_cast<int>(std::count_if(sent.begin(), sent.end(),
                                              [station](const MessageRecord& r) { return r.station == station; }));
    }

    StationPresence& presence;
    bool ready = true;
    bool shown = true;
    bool free = false;
    int limitMs = 60 * 60 * 1000;
    std::vector<MessageRecord> sent;
    bool withLine = false;
    std::set<uint32_t> answering;
    int silentTicks = 1;
    std::deque<MessageRecord> waiting;
    MessageRecord onLine{};
    int ticksLeft = 0;
};

std::unique_ptr<StationEntry> Entry(const char* kind, int32_t stateRegister = 0x3000) {
    DeviceDescription description;
    description.kind = kind;
    description.type = "MD500";
    description.picture = "Inverter.png";
    description.database = "DemoInverter.db";
    auto entry = std::make_unique<StationEntry>(description);
    auto state = std::make_unique<StateWordRecord>();
    state->registerAddress = stateRegister;
    entry->Data().stateWords.Append(std::move(state));
    return entry;
}

class NetBusView : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        ui::PaintManager::SetResourcePath(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/EN"));
        manager.Init(&host);
        bus = new NetBus(presence);
        bus->SetManager(&manager, nullptr);
        bus->setParent(&host);
        bus->SetLink(&link);
    }
    void TearDown() override { delete bus; }
    StationIcon* Add(int32_t address, const char* kind = "Inventer") {
        entries.push_back(Entry(kind, 0x3000 + address));
        bus->AddDevice(*entries.back(), address);
        return bus->IconAt(bus->GetCount() - 1);
    }
    // A view whose rows are rowWidth wide (the vertical wire and the scroll bar take the rest).
    void LayOutWithRowWidth(int rowWidth) {
        bus->SetPos(QRect(0, 0, rowWidth + 5 + NetBus::kScrollBarWidth, 400));
    }
    int IndicatorValue(StationIcon* icon) {
        return dynamic_cast<ui::Progress*>(icon->GetItemAt(StationIcon::kIndicatorChild))->GetValue();
    }
    // One timer period: the view's tick, then the line's.
    void Tick() {
        bus->DoTimer(NetBus::kPollTimerId);
        link.Advance();
    }

    QApplication& app = TestApplication();
    QWidget host;
    ui::PaintManager manager;
    StationPresence presence;
    FakeLink link{presence};
    NetBus* bus = nullptr;
    std::vector<std::unique_ptr<StationEntry>> entries;
};

// Picture names come from project files: like database names, only plain names inside the skin
// folder are shown; any other is dropped from the icon, so saving the project does not carry it on.
TEST_F(NetBusView, OnlyPlainPictureNamesAreShownAndKept) {
    struct Case {
        const char* picture;
        bool kept;
    };
    for (const Case& c : {Case{"Inverter.png", true}, Case{"/tmp/Inverter.png", false},
                          Case{"../EN/Inverter.png", false}, Case{"..", false},
                          Case{"sub\\Inverter.png", false}, Case{"x.png' file='/etc/x.png", false}}) {
        entries.push_back(Entry("Inventer"));
        entries.back()->description.picture = c.picture;
        bus->AddDevice(*entries.back(), static_cast<int32_t>(entries.size()));
        StationIcon* icon = bus->IconAt(bus->GetCount() - 1);
        ASSERT_NE(icon, nullptr) << c.picture;
        EXPECT_EQ(icon->GetDeviceImage(), c.kept ? QString::fromUtf8(c.picture) : QString()) << c.picture;
        const QString shown = icon->GetItemAt(StationIcon::kPictureChild)->GetBkImage();
        EXPECT_EQ(shown.contains(QString::fromUtf8(c.picture)), c.kept) << c.picture << " " << shown.toStdString();
    }
}

TEST_F(NetBusView, WithoutStationsOnlyTheTopRowIsDrawn) {
    LayOutWithRowWidth(640);
    EXPECT_EQ(bus->RequiredHeight(), 125);
    ASSERT_EQ(bus->Wires().size(), 3u);
    const QRect toCard = bus->Wires()[0].GetPos();
    const QRect down = bus->Wires()[2].GetPos();
    EXPECT_EQ(down.top(), toCard.top());
    EXPECT_EQ(down.height(), 25);
    // The PC sits at its padding, the first wire is centred on it and 100 long.
    EXPECT_EQ(bus->PcIcon()->GetPos(), QRect(10, 10, 80, 80));
    EXPECT_EQ(toCard, QRect(90, 47, 100, 5));
    EXPECT_EQ(bus->CardNode()->GetPos(), QRect(190, 3, 130, 95));
    EXPECT_EQ(bus->CardNode()->GetClass(), "485NetCard");
}

TEST_F(NetBusView, IconsGoThreeToA640PixelRow) {
    std::vector<StationIcon*> icons;
    for (int address = 1; address <= 4; ++address) icons.push_back(Add(address));
    LayOutWithRowWidth(640);
    const QRect first = icons[0]->GetPos();
    EXPECT_EQ(first, QRect(10, 130, 200, 200));
    EXPECT_EQ(icons[1]->GetPos().top(), first.top());
    EXPECT_EQ(icons[2]->GetPos().left(), first.left() + 420);
    EXPECT_EQ(icons[3]->GetPos().left(), first.left());
    EXPECT_EQ(icons[3]->GetPos().top(), first.top() + 200);
    EXPECT_EQ(bus->RequiredHeight(), 125 + 2 * 205);
    // Repeated layout passes keep three fixed wires and one per row.
    for (int pass = 0; pass < 4; ++pass) LayOutWithRowWidth(640);
    EXPECT_EQ(bus->Wires().size(), 3u + 2u);
    EXPECT_EQ(bus->Wires()[3].GetPos(), QRect(10, 125, 635, 5));
}

TEST_F(NetBusView, AnIconWiderThanARowTakesARowAlone) {
    StationIcon* wide = Add(1);
    StationIcon* next = Add(2);
    wide->SetFixedWidth(900);
    LayOutWithRowWidth(640);
    EXPECT_EQ(wide->GetPos().top(), 130);
    EXPECT_EQ(next->GetPos(), QRect(10, 330, 200, 200));
    EXPECT_EQ(bus->Wires().size(), 5u);
}

TEST_F(NetBusView, TooNarrowForTheTopRowPlacesNothing) {
    StationIcon* icon = Add(1);
    LayOutWithRowWidth(640);
    const QRect before = icon->GetPos();
    bus->SetPos(QRect(0, 0, 200, 400));
    EXPECT_EQ(bus->RequiredHeight(), 0);
    EXPECT_EQ(icon->GetPos(), before);
    EXPECT_EQ(bus->Wires().size(), 3u);
}

struct DigitCase {
    int32_t address;
    const char* hundreds;
    const char* tens;
    const char* units;
};

class StationDigits : public NetBusView, public ::testing::WithParamInterface<DigitCase> {};

TEST_P(StationDigits, AreCutFromTheDigitStrip) {
    const DigitCase& c = GetParam();
    StationIcon* icon = Add(c.address);
    const char* expected[] = {c.hundreds, c.tens, c.units};
    for (int i = 0; i < 3; ++i) {
        const ui::ImageDescriptor image =
            ui::ImageDescriptor::Parse(icon->GetItemAt(StationIcon::kHundredsChild + i)->GetBkImage());
        const QRect source = image.source;
        EXPECT_EQ(QStringLiteral("%1,%2,%3,%4")
                      .arg(source.left())
                      .arg(source.top())
                      .arg(source.left() + source.width())
                      .arg(source.top() + source.height()),
                  expected[i]);
        EXPECT_EQ(image.file, "RovuNumber.png");
    }
    EXPECT_EQ(icon->GetItemAt(StationIcon::kCountChild)->GetText(),
              QStringLiteral("-  %1  -").arg(c.address));
    EXPECT_EQ(icon->accessibleDescription(), QStringLiteral("NetBus/%1").arg(c.address));
    EXPECT_EQ(icon->GetItemAt(StationIcon::kIndicatorChild)->accessibleDescription(),
              QStringLiteral("NetBus/%1/online").arg(c.address));
}

INSTANTIATE_TEST_SUITE_P(Addresses, StationDigits,
                         ::testing::Values(DigitCase{7, "0,0,31,43", "0,0,31,43", "217,0,248,43"},
                                           DigitCase{247, "62,0,93,43", "124,0,155,43", "217,0,248,43"}),
                         [](const auto& info) { return "Station" + std::to_string(info.param.address); });

TEST_F(NetBusView, AddressOutsideTheRangeIsIgnored) {
    StationIcon* icon = Add(12);
    const QString units = icon->GetItemAt(StationIcon::kUnitsChild)->GetBkImage();
    icon->SetStationAddress(300);
    icon->SetStationAddress(-1);
    EXPECT_EQ(icon->GetStationAddress(), 12);
    EXPECT_EQ(icon->GetItemAt(StationIcon::kUnitsChild)->GetBkImage(), units);
}

TEST_F(NetBusView, PollingChecksEachInverterInTurnAndShowsWhoAnswered) {
    StationIcon* one = Add(1);
    StationIcon* two = Add(2);
    Add(3, "Servo");  // servos are not polled
    one->SetOnline(1);
    two->SetOnline(1);

    bus->DoTimer(NetBus::kPollTimerId);  // send: station 1
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].station, 1u);
    EXPECT_EQ(link.sent[0].function, 3u);
    EXPECT_EQ(link.sent[0].Address(), 0x3001u);
    EXPECT_EQ(link.sent[0].count, 1);
    EXPECT_TRUE(one->IsOnline());        // being asked takes no station offline
    presence.MarkOnline(1);              // the answer arrives before the next show phase
    bus->DoTimer(NetBus::kPollTimerId);  // show
    EXPECT_EQ(IndicatorValue(one), 100);
    EXPECT_EQ(IndicatorValue(two), 100);

    bus->DoTimer(NetBus::kPollTimerId);  // send: station 2, which stays silent from now on
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(link.sent[1].station, 2u);
    bus->DoTimer(NetBus::kPollTimerId);  // show: its check has not had its turn yet
    EXPECT_EQ(IndicatorValue(two), 100);

    // A busy link sends nothing, but the phases still alternate.
    link.ready = false;
    bus->DoTimer(NetBus::kPollTimerId);
    EXPECT_EQ(link.sent.size(), 2u);
    link.ready = true;
    bus->DoTimer(NetBus::kPollTimerId);  // show
    bus->DoTimer(NetBus::kPollTimerId);  // send: the cycle starts again with station 1, which answered
    ASSERT_EQ(link.sent.size(), 3u);
    EXPECT_EQ(link.sent[2].station, 1u);
    bus->DoTimer(NetBus::kPollTimerId);  // show
    EXPECT_EQ(IndicatorValue(one), 100);

    bus->DoTimer(NetBus::kPollTimerId);  // send: station 2 again; the last check went unanswered
    ASSERT_EQ(link.sent.size(), 4u);
    bus->DoTimer(NetBus::kPollTimerId);  // show
    EXPECT_EQ(IndicatorValue(one), 100);
    EXPECT_EQ(IndicatorValue(two), 0);

    // Nothing happens while another page is shown.
    link.shown = false;
    bus->DoTimer(NetBus::kPollTimerId);
    bus->DoTimer(NetBus::kPollTimerId);
    EXPECT_EQ(link.sent.size(), 4u);
}

// While the link is free, the view checks stations back to back: each check goes out when the previous
// one ended, and each is judged when it ends, without waiting for ticks.
class NetBusSweep : public NetBusView {
protected:
    void SetUp() override {
        NetBusView::SetUp();
        for (int32_t address = 1; address <= 3; ++address) icons.push_back(Add(address));
        bus->StartPolling(60 * 60 * 1000);  // the ticks are the test's
        link.free = true;
    }
    // The station's answer as the net layer takes it: marked, then told.
    void Answer(uint32_t station) {
        presence.MarkOnline(static_cast<int32_t>(station));
        bus->ReplyTaken(station, false);
    }
    std::vector<StationIcon*> icons;
};

TEST_F(NetBusSweep, EachCheckGoesOutWhenThePreviousOneEnded) {
    bus->DoTimer(NetBus::kPollTimerId);  // the first tick starts the sweep
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].station, 1u);

    // An answer from another station (another asker's) does not end the check.
    presence.MarkOnline(3);
    bus->ReplyTaken(3, false);
    EXPECT_EQ(link.sent.size(), 1u);

    Answer(1);
    Answer(2);
    Answer(3);
    Answer(1);  // the next round started at once
    ASSERT_EQ(link.sent.size(), 5u);
    const std::vector<uint32_t> order{1, 2, 3, 1, 2};
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(link.sent[i].station, order[i]) << i;
    for (StationIcon* icon : icons) EXPECT_EQ(IndicatorValue(icon), 100);
}

TEST_F(NetBusView, SuspendedPollingResumesAtItsPaceUnlessTheLinkClosedMeanwhile) {
    Add(1);
    bus->StartPolling(60 * 60 * 1000);
    bus->SuspendPolling();
    EXPECT_FALSE(bus->IsPolling());
    bus->ResumePolling();
    EXPECT_TRUE(bus->IsPolling());

    bus->SuspendPolling();
    bus->LinkClosed();
    bus->ResumePolling();
    EXPECT_FALSE(bus->IsPolling());
}

TEST_F(NetBusSweep, PollingStartedOnAFreeLinkSendsTheFirstCheckAtOnce) {
    bus->StopPolling();
    bus->StartPolling(60 * 60 * 1000);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].station, 1u);
    bus->DoTimer(NetBus::kPollTimerId);  // the check is still out: the tick sends nothing
    EXPECT_EQ(link.sent.size(), 1u);
}

TEST_F(NetBusSweep, ACheckTheLinkGaveUpOnTakesItsStationOfflineAtOnce) {
    for (StationIcon* icon : icons) icon->SetOnline(1);
    bus->DoTimer(NetBus::kPollTimerId);
    Answer(1);
    bus->ReplyTaken(0, true);  // station 2 stayed silent: the link's failure names no station
    EXPECT_FALSE(icons[1]->IsOnline());
    EXPECT_EQ(IndicatorValue(icons[1]), 0);
    EXPECT_TRUE(icons[0]->IsOnline());
    ASSERT_EQ(link.sent.size(), 3u);
    EXPECT_EQ(link.sent[2].station, 3u);
}

TEST_F(NetBusSweep, ACheckWhoseEndNeverCameEndsAtItsTimeLimit) {
    link.limitMs = 0;  // a link that tells nothing on silence
    icons[0]->SetOnline(1);
    bus->DoTimer(NetBus::kPollTimerId);
    ASSERT_EQ(link.sent.size(), 1u);
    bus->DoTimer(NetBus::kPollTimerId);  // past the limit: judged unanswered, the next one sent
    EXPECT_FALSE(icons[0]->IsOnline());
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(link.sent[1].station, 2u);
}

TEST_F(NetBusSweep, OtherWorkOnTheLinkOrStoppedPollingSendsNothingBetweenTicks) {
    bus->DoTimer(NetBus::kPollTimerId);
    link.free = false;  // a parameter operation began
    Answer(1);
    EXPECT_EQ(link.sent.size(), 1u);
    // The ticks take over: one check every second tick.
    bus->DoTimer(NetBus::kPollTimerId);
    bus->DoTimer(NetBus::kPollTimerId);
    bus->DoTimer(NetBus::kPollTimerId);
    EXPECT_EQ(link.sent.size(), 3u);

    link.free = true;
    bus->DoTimer(NetBus::kPollTimerId);
    ASSERT_EQ(link.sent.size(), 4u);
    bus->StopPolling();
    Answer(link.sent.back().station);
    EXPECT_EQ(link.sent.size(), 4u);
}

// A project with drives behind stations 1 and 2 and, in some cases, stations without a drive, whose
// checks hold the line through their timeouts.
struct LineCase {
    const char* name;
    std::vector<int32_t> absent;
    int silentTicks;
};

class NetBusLine : public NetBusView, public ::testing::WithParamInterface<LineCase> {
protected:
    void SetUp() override {
        NetBusView::SetUp();
        link.withLine = true;
        link.silentTicks = GetParam().silentTicks;
        link.answering = {1, 2};
        present = {Add(1), Add(2)};
        for (int32_t address : GetParam().absent) absent.push_back(Add(address));
    }
    // Ticks until both present stations show online; false when that takes more than a few rounds.
    bool BothOnline() {
        for (int tick = 0; tick < 200; ++tick) {
            Tick();
            if (IndicatorValue(present[0]) == 100 && IndicatorValue(present[1]) == 100) return true;
        }
        return false;
    }
    // Ticks until station 1 has been checked `checks` more times, failing when a station that answers
    // reads offline or one without a drive reads online on any tick.
    void TickThroughChecksOfStationOne(int checks, bool oneAnswers) {
        const int until = link.ChecksOf(1) + checks;
        for (int tick = 0; tick < 400 && link.ChecksOf(1) < until; ++tick) {
            Tick();
            ASSERT_EQ(IndicatorValue(present[1]), 100) << "station 2 blinked offline at tick " << tick;
            if (oneAnswers) ASSERT_EQ(IndicatorValue(present[0]), 100) << "station 1 blinked at tick " << tick;
            for (StationIcon* icon : absent) ASSERT_EQ(IndicatorValue(icon), 0);
        }
        ASSERT_EQ(link.ChecksOf(1), until);
    }

    std::vector<StationIcon*> present;
    std::vector<StationIcon*> absent;
};

TEST_P(NetBusLine, AnsweringStationsStayOnlineAndASilentOneGoesOfflineWithinTwoRounds) {
    ASSERT_TRUE(BothOnline());
    TickThroughChecksOfStationOne(4, true);

    // Station 1 falls silent right after answering a check.
    const auto oneJustAnswered = [&] {
        return link.sent.back().station == 1 && link.ticksLeft == 0 && link.waiting.empty();
    };
    for (int tick = 0; tick < 400 && !oneJustAnswered(); ++tick) Tick();
    ASSERT_TRUE(oneJustAnswered());
    link.answering.erase(1);
    // Two more rounds: by the time its third check goes out, it has been shown offline.
    bool shownOffline = false;
    const int until = link.ChecksOf(1) + 3;
    for (int tick = 0; tick < 400 && link.ChecksOf(1) < until; ++tick) {
        Tick();
        shownOffline = shownOffline || IndicatorValue(present[0]) == 0;
        ASSERT_EQ(IndicatorValue(present[1]), 100) << "station 2 blinked offline at tick " << tick;
    }
    EXPECT_TRUE(shownOffline);
    TickThroughChecksOfStationOne(2, false);
    EXPECT_EQ(IndicatorValue(present[0]), 0);

    // Answering again brings it back within a round.
    link.answering.insert(1);
    TickThroughChecksOfStationOne(2, false);
    EXPECT_EQ(IndicatorValue(present[0]), 100);
}

INSTANTIATE_TEST_SUITE_P(Lines, NetBusLine,
                         ::testing::Values(LineCase{"EveryStationHasADrive", {}, 1},
                                           LineCase{"AbsentStationShortTimeouts", {3}, 2},
                                           LineCase{"AbsentStationLongTimeouts", {3}, 7},
                                           LineCase{"TwoAbsentStations", {3, 4}, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetBusView, ClosingTheLinkShowsEveryStationOfflineAtOnce) {
    StationIcon* inverter = Add(1);
    StationIcon* servo = Add(9, "Servo");
    bus->LinkOpened();
    bus->StartPolling(200);
    bus->DoTimer(NetBus::kPollTimerId);  // send: station 1
    presence.MarkOnline(1);
    presence.MarkOnline(9);
    bus->DoTimer(NetBus::kPollTimerId);  // show
    ASSERT_EQ(IndicatorValue(inverter), 100);
    ASSERT_TRUE(ProcessEventsUntil([&] { return IndicatorValue(servo) == 100; }));

    bus->LinkClosed();
    EXPECT_FALSE(bus->IsPolling());
    EXPECT_EQ(IndicatorValue(inverter), 0);
    EXPECT_EQ(IndicatorValue(servo), 0);
    EXPECT_FALSE(inverter->IsOnline());
    EXPECT_FALSE(servo->IsOnline());

    // Answers still on their way when the link closed mark nothing.
    EXPECT_EQ(presence.MarkOnline(1), 0);
    EXPECT_EQ(presence.MarkOnline(9), 0);
    Settle();
    bus->DoTimer(NetBus::kPollTimerId);
    bus->DoTimer(NetBus::kPollTimerId);
    EXPECT_EQ(IndicatorValue(inverter), 0);
    EXPECT_EQ(IndicatorValue(servo), 0);

    // A new connection starts afresh with the first station and counts answers again.
    link.sent.clear();
    bus->LinkOpened();
    bus->DoTimer(NetBus::kPollTimerId);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].station, 1u);
    EXPECT_EQ(presence.MarkOnline(1), 1);
    bus->DoTimer(NetBus::kPollTimerId);
    EXPECT_EQ(IndicatorValue(inverter), 100);
}

TEST_F(NetBusView, ServoIndicatorFollowsRepliesWithoutPolling) {
    StationIcon* servo = Add(9, "Servo");
    EXPECT_EQ(servo->GetClass(), "RZM_SERVO");
    EXPECT_EQ(presence.MarkOnline(9), 1);
    EXPECT_TRUE(ProcessEventsUntil([&] { return IndicatorValue(servo) == 100; }));
}

TEST_F(NetBusView, RemovingAnIconForgetsItsStationAndRenumbers) {
    Add(5);
    StationIcon* second = Add(6);
    Add(7);
    ASSERT_TRUE(bus->RemoveDeviceAt(2));
    Settle();
    EXPECT_EQ(presence.MarkOnline(5), 0);
    bus->RenumberIcons();
    EXPECT_EQ(second->GetItemAt(StationIcon::kCountChild)->GetText(), "-  1  -");
    EXPECT_EQ(bus->IconAt(3)->GetItemAt(StationIcon::kCountChild)->GetText(), "-  2  -");
    EXPECT_FALSE(bus->RemoveDeviceAt(1));  // the card stays
}

}  // namespace
