#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <csignal>
#include <functional>
#include <string>

#include "AppTestSupport.h"
#include "ChildProcess.h"
#include "app/ProjectCommands.h"
#include "comm/RZM_485NetCard.h"
#include "devicedata/StationEntry.h"
#include "platform/SerialPortMap.h"
#include "ui/Progress.h"
#include "views/NetBus.h"
#include "views/StationIcon.h"

namespace {

// The demo project against a simulator serving stations 1 and 2 on a pseudo-terminal mapped to COM1:
// connecting brings both icons online, a silent simulator takes them offline, disconnecting stops
// the polling.
class BusEndToEnd : public MainWindowFixture {
protected:
    void SetUp() override {
        sim = std::make_unique<ChildProcess>(
            std::vector<std::string>{DRIVEDESK_BIN_DIR "/drivedesk-sim", "--serial", "--stations", "1,2",
                                     "--db", DRIVEDESK_BIN_DIR "/DataBase/DemoInverter.db"});
        ASSERT_TRUE(sim->Started());
        const std::string banner = sim->ReadLine();
        ASSERT_EQ(banner.rfind("serial ", 0), 0u) << banner;
        SerialPortMap::Instance().SetPortPath(1, banner.substr(7));
        MainWindowFixture::SetUp();
    }
    void TearDown() override {
        context.serialCard->Close();
        MainWindowFixture::TearDown();
        sim.reset();
    }
    int Indicator(int index) {
        StationIcon* icon = window->GetNetBus()->IconAt(index);
        return dynamic_cast<ui::Progress*>(icon->GetItemAt(StationIcon::kIndicatorChild))->GetValue();
    }
    bool Both(int value, int limitMs, qint64& tookMs) {
        QElapsedTimer clock;
        clock.start();
        const bool reached =
            ProcessEventsUntil([&] { return Indicator(2) == value && Indicator(3) == value; }, limitMs);
        tookMs = clock.elapsed();
        return reached;
    }

    // Sends the simulator its silence switch and waits for it to confirm.
    void SetSilent(bool silent) {
        sim->Signal(silent ? SIGUSR1 : SIGUSR2);
        ASSERT_EQ(sim->ReadLine(), silent ? "silent" : "answering");
    }
    void Connect() {
        Find("ConnectDevice")->Notify(QStringLiteral("click"));
        ASSERT_TRUE(context.serialCard->IsOpen());
    }
    // Fails when the indicators break the rule after any event of the window thread during the period
    // (the view's timer ticks while the link is open, so there is one at least every period); a period
    // of a few polling rounds, as a blink comes at most once a round.
    void HoldsFor(int periodMs, const std::function<bool()>& rule, const char* what) {
        QElapsedTimer clock;
        clock.start();
        int samples = 0;
        while (clock.elapsed() < periodMs) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            ++samples;
            ASSERT_TRUE(rule()) << what << " after " << clock.elapsed() << " ms";
        }
        std::printf("%s: held over %d samples\n", what, samples);
    }

    std::unique_ptr<ChildProcess> sim;
};

// Polling rounds of the demo's two stations on the serial link: two ticks of 200 ms per station; while
// the drives are silent each check holds the line through two sends of 300 ms, which doubles a round.
constexpr int kDemoRoundMs = 2 * 2 * 200;
constexpr int kSilentDemoRoundMs = 2 * kDemoRoundMs;

TEST_F(BusEndToEnd, ConnectShowsBothDrivesOnlineAndSilenceTakesThemOffline) {
    ASSERT_TRUE(window->Projects().Open(DRIVEDESK_BIN_DIR "/demo.RZMProj"));
    NetBus* bus = window->GetNetBus();
    ASSERT_EQ(bus->StationCount(), 2);
    EXPECT_EQ(bus->IconAt(2)->GetStationAddress(), 1);
    EXPECT_EQ(bus->IconAt(3)->GetStationAddress(), 2);

    Find("ConnectDevice")->Notify(QStringLiteral("click"));
    ASSERT_TRUE(context.serialCard->IsOpen());
    qint64 took = 0;
    // Generous deadlines: the machine may be busy; the time taken is printed for the record.
    EXPECT_TRUE(Both(100, 10000, took));
    std::printf("both drives online %lld ms after connecting\n", static_cast<long long>(took));

    sim->CloseInput();  // the simulator ends: nothing answers any more
    EXPECT_TRUE(Both(0, 10000, took));
    std::printf("both drives offline %lld ms after the simulator fell silent\n",
                static_cast<long long>(took));

    Find("DisConnectDevice")->Notify(QStringLiteral("click"));
    EXPECT_FALSE(context.serialCard->IsOpen());
    EXPECT_FALSE(bus->IsPolling());
    EXPECT_TRUE(Find("ConnectDevice")->IsEnabled());
}

}  // namespace

namespace {

TEST_F(BusEndToEnd, DisconnectShowsEveryDriveOfflineAtOnceAndASilencedDriveGoesOffline) {
    ASSERT_TRUE(window->Projects().Open(DRIVEDESK_BIN_DIR "/demo.RZMProj"));
    Connect();
    qint64 took = 0;
    ASSERT_TRUE(Both(100, 10000, took));

    // The click alone takes every indicator offline: no tick of the view follows a closed link.
    Find("DisConnectDevice")->Notify(QStringLiteral("click"));
    ASSERT_FALSE(context.serialCard->IsOpen());
    EXPECT_EQ(Indicator(2), 0);
    EXPECT_EQ(Indicator(3), 0);
    Settle();
    EXPECT_EQ(Indicator(2), 0);
    EXPECT_EQ(Indicator(3), 0);

    Connect();
    ASSERT_TRUE(Both(100, 10000, took));
    SetSilent(true);
    EXPECT_TRUE(Both(0, 10000, took));
    std::printf("both drives offline %lld ms after the simulator fell silent (two silent rounds: %d ms)\n",
                static_cast<long long>(took), 2 * kSilentDemoRoundMs);
    SetSilent(false);
    EXPECT_TRUE(Both(100, 10000, took));
}

TEST_F(BusEndToEnd, AnAbsentStationNeverMakesAnAnsweringOneBlink) {
    ASSERT_TRUE(window->Projects().Open(DRIVEDESK_BIN_DIR "/demo.RZMProj"));
    // Station 3 has no drive behind it: each of its checks holds the line through the timeouts.
    const StationEntry* first = context.stationList.Find(1);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(window->Projects().AddStation(first->description, 3));
    ASSERT_EQ(window->GetNetBus()->StationCount(), 3);
    Connect();
    qint64 took = 0;
    ASSERT_TRUE(Both(100, 10000, took));
    // Three stations, the absent one's checks taking longer: a few of its rounds.
    HoldsFor(4 * 3 * kDemoRoundMs / 2,
             [&] { return Indicator(2) == 100 && Indicator(3) == 100 && Indicator(4) == 0; },
             "drives 1 and 2 online, station 3 offline");
}

TEST_F(BusEndToEnd, AnswersFromOutsideNormalModeDoNotShowALaterSilentDriveOnline) {
    ASSERT_TRUE(window->Projects().Open(DRIVEDESK_BIN_DIR "/demo.RZMProj"));
    Connect();
    qint64 took = 0;
    ASSERT_TRUE(Both(100, 10000, took));

    // A mode other than normal operation: the drives go on answering the view's checks meanwhile.
    context.modeWord.Set(4);
    ASSERT_TRUE(Both(0, 10000, took));
    SetSilent(true);
    context.modeWord.Set(5);
    // The answers of that time say nothing about now: the silent drives stay offline.
    HoldsFor(3 * kDemoRoundMs, [&] { return Indicator(2) == 0 && Indicator(3) == 0; },
             "silent drives offline after normal operation returned");

    // Once they answer again, the indicators recover by themselves.
    SetSilent(false);
    EXPECT_TRUE(Both(100, 10000, took));
}

}  // namespace
