#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <string>

#include "AppTestSupport.h"
#include "ChildProcess.h"
#include "comm/RZM_485NetCard.h"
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

    std::unique_ptr<ChildProcess> sim;
};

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
