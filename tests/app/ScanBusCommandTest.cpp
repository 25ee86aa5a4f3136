/*
 * Picks the area menu's bus scan against a simulator whose stations are all missing from the open
 * project, so whatever the scan adds can be told from what was there before. One test picks it
 * without a link and expects only a message; the other connects, works the scan dialog from a
 * timer and checks the icons, the station list and the polling afterwards.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ChildProcess.h"
#include "app/BusMenus.h"
#include "app/MainWindowControls.h"
#include "comm/RZM_485NetCard.h"
#include "devicedata/TextIds.h"
#include "dialogs/DialogControls.h"
#include "dialogs/ScanBusWnd.h"
#include "platform/SerialPortMap.h"
#include "views/NetBus.h"
#include "views/StationIcon.h"

namespace {

// The demo project (stations 1 and 2 on COM1) against a simulator serving stations 3, 7 and 9 only.
class ScanBusCommand : public MainWindowFixture {
protected:
    void SetUp() override {
        sim = std::make_unique<ChildProcess>(
            std::vector<std::string>{DRIVEDESK_BIN_DIR "/drivedesk-sim", "--serial", "--stations", "3,7,9",
                                     "--db", DRIVEDESK_BIN_DIR "/DataBase/DemoInverter.db"});
        ASSERT_TRUE(sim->Started());
        const std::string banner = sim->ReadLine();
        // The port path follows the seven characters of "serial ", and COM1 has to point to it
        // before a test presses ConnectDevice.
        ASSERT_EQ(banner.rfind("serial ", 0), 0u) << banner;
        SerialPortMap::Instance().SetPortPath(1, banner.substr(7));
        MainWindowFixture::SetUp();
        ASSERT_TRUE(window->Projects().Open(DRIVEDESK_BIN_DIR "/demo.RZMProj"));
    }
    void TearDown() override {
        // Same order as the link is used: the card lets go of the port first, then the window
        // goes, then the simulator behind it.
        context.serialCard->Close();
        MainWindowFixture::TearDown();
        sim.reset();
    }
    // The area menu's "Scan bus..." as a user picks it.
    void PickScanBus() { NetBusAreaMenu(window->StationCommands()).Receive(NetBusAreaMenu::kScanBus); }
    // Station addresses in the order the bus shows them. Items before kFirstStation are skipped,
    // and IconAt takes the item index, not the address.
    std::vector<int32_t> Icons() {
        std::vector<int32_t> icons;
        NetBus* bus = window->GetNetBus();
        for (int i = NetBus::kFirstStation; i < bus->GetCount(); ++i) icons.push_back(bus->IconAt(i)->GetStationAddress());
        return icons;
    }

    std::unique_ptr<ChildProcess> sim;
};

TEST_F(ScanBusCommand, WithoutALinkAsksToConnectFirst) {
    const ShownBoxes shown = AnsweringBoxes([this] {
        PickScanBus();
        Settle();
    });
    EXPECT_EQ(shown.codes, std::vector<QString>{QString::number(TextId::ID_MSG_OPEN_485_FIRST)});
    EXPECT_EQ(FindOpenWindow(main_window::kScanBusWindow), nullptr);
}

TEST_F(ScanBusCommand, ScansWithThePollingAtRestAndAddsTheStationsFound) {
    Find("ConnectDevice")->Notify(QStringLiteral("click"));
    ASSERT_TRUE(context.serialCard->IsOpen());
    NetBus* bus = window->GetNetBus();
    ASSERT_TRUE(bus->IsPolling());

    // Drives the modal dialog from its own loop: scan 3 to 9, watch the polling, then Add.
    bool started = false;
    bool pollingWhileScanning = false;
    bool added = false;
    QTimer driver;
    // Works in steps, one per tick: fill in the range and press Start, watch while the scan runs,
    // press Add once it has ended. Ticks without the dialog, or after Add, do nothing.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<ScanBusWnd*>(FindOpenWindow(main_window::kScanBusWindow));
        if (dialog == nullptr || added) return;
        ui::PaintManager& controls = dialog->GetPaintManager();
        if (!started) {
            controls.FindControl(scan_bus_dialog::kFrom)->SetText(QStringLiteral("3"));
            controls.FindControl(scan_bus_dialog::kTo)->SetText(QStringLiteral("9"));
            ClickControl(controls.FindControl(scan_bus_dialog::kStart));
            // Taken from the dialog rather than set to true, so a Start that did not take effect
            // is tried again on the next tick.
            started = dialog->IsScanning();
        } else if (dialog->IsScanning()) {
            // Keeps a true once seen: a single tick with polling on during the scan is enough to
            // fail the check below.
            pollingWhileScanning = pollingWhileScanning || bus->IsPolling();
        } else {
            // Set before the click, so a tick that arrives while the click is still being handled
            // cannot press Add twice.
            added = true;
            ClickControl(controls.FindControl(scan_bus_dialog::kAdd));
        }
    });
    // Started before the pick, because the modal dialog may hold that call until it closes.
    driver.start(10);
    PickScanBus();
    ASSERT_TRUE(ProcessEventsUntil([&] { return added && FindOpenWindow(main_window::kScanBusWindow) == nullptr; },
                                   60000));
    driver.stop();
    EXPECT_TRUE(started);
    EXPECT_FALSE(pollingWhileScanning);
    EXPECT_TRUE(bus->IsPolling());
    // Stations 1 and 2 stay although the simulator does not serve them, and the three found in the
    // range 3 to 9 follow in ascending order.
    EXPECT_EQ(Icons(), (std::vector<int32_t>{1, 2, 3, 7, 9}));
    for (int32_t address : {3, 7, 9}) {
        ASSERT_NE(context.stationList.Find(address), nullptr) << address;
        EXPECT_FALSE(context.stationList.Find(address)->description.database.empty());
    }
    // The polling that came back asks the new stations too: they come online.
    EXPECT_TRUE(ProcessEventsUntil([&] { return bus->IconAt(4)->IsOnline(); }, 20000));
}

}  // namespace
