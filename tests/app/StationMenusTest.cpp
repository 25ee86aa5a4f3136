/*
 * Checks the menus that act on bus stations by sending item numbers straight to Receive and
 * comparing the calls that come out of the hooks. The fixture fills a context with two stations
 * and gives the menus a StationHooks whose functions append a line of text to one shared list.
 * That list is compared as a whole, so the order of the calls and the absence of extra ones count
 * as much as the calls themselves. The last test leaves the menus aside and follows the selection
 * in the context while a station is removed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestApplication.h"
#include "app/ApplicationContext.h"
#include "app/BusMenus.h"
#include "devicedata/DeviceDescription.h"
#include "views/StationIcon.h"

namespace {

// The station menus do their work only through the hooks they are given: no window stands behind them
// here, and each hook records what it was asked.
class StationMenusWithoutWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Addresses 2 and 7 exist, which leaves 9 free to stand for a station that is not in the
        // list.
        for (int32_t address : {2, 7}) {
            auto entry = std::make_unique<StationEntry>(DeviceDescription{});
            entry->SetStation(address);
            context.stationList.Append(std::move(entry));
        }
        hooks.showParameters = [this](StationEntry& station, TreeTextStyle) {
            calls.push_back("parameters " + std::to_string(station.station));
        };
        // The text is recorded before true is returned, so in the AddToMonitor case "add 2" stands
        // ahead of "page 2".
        hooks.addMonitorStationOnce = [this](int32_t station) {
            calls.push_back("add " + std::to_string(station));
            return true;
        };
        hooks.removeMonitorStation = [this](int32_t station) {
            calls.push_back("remove " + std::to_string(station));
            return true;
        };
        hooks.monitorAll = [this] { calls.push_back("monitor all"); };
        hooks.clearMonitor = [this] { calls.push_back("clear monitor"); };
        hooks.removeAllDevices = [this] { calls.push_back("remove all devices"); };
        hooks.showPage = [this](int page) { calls.push_back("page " + std::to_string(page)); };
    }

    // Members are initialised in the order they are declared, so the application exists before the
    // context is built.
    QApplication& app = TestApplication();
    ApplicationContext context;
    StationHooks hooks;
    // The hooks capture this and write here. GoogleTest builds a new fixture for each test, so the
    // list starts empty.
    std::vector<std::string> calls;
};

struct MenuCase {
    const char* name;
    int item;
    int32_t selected;
    std::vector<std::string> expected;
};

class DeviceMenuItems : public StationMenusWithoutWindow, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(DeviceMenuItems, WorkOnTheSelectedStation) {
    const MenuCase& menuCase = GetParam();
    // The address is selected before the menu is built; for 9 the selection names no entry, and
    // the expected list is empty.
    context.SelectStation(menuCase.selected);
    DeviceMenu menu(context, hooks, nullptr);
    menu.Receive(menuCase.item);
    EXPECT_EQ(calls, menuCase.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Items, DeviceMenuItems,
    ::testing::Values(// Showing a station's parameters or monitoring it brings that page to the front.
                      MenuCase{"LoadParameters", DeviceMenu::kLoadStationParameters, 7, {"parameters 7", "page 1"}},
                      // A station gone since the menu opened (or never there) loads nothing.
                      MenuCase{"LoadParametersOfNoStation", DeviceMenu::kLoadStationParameters, 9, {}},
                      MenuCase{"AddToMonitor", DeviceMenu::kAddToMonitor, 2, {"add 2", "page 2"}},
                      MenuCase{"RemoveFromMonitor", DeviceMenu::kRemoveFromMonitor, 7, {"remove 7"}},
                      // Without an icon there is nothing to remove.
                      MenuCase{"RemoveDeviceWithoutIcon", DeviceMenu::kRemoveDevice, 2, {}}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

TEST_F(StationMenusWithoutWindow, AreaMenusReachTheMonitorPageAndTheBusThroughTheirHooks) {
    NetBusAreaMenu busMenu(hooks);
    busMenu.Receive(NetBusAreaMenu::kMonitorAll);
    busMenu.Receive(NetBusAreaMenu::kRemoveAllMonitor);
    busMenu.Receive(NetBusAreaMenu::kRemoveAllDevices);
    MonitorAreaMenu monitorMenu(hooks);
    monitorMenu.Receive(MonitorAreaMenu::kRemoveAllMonitor);
    EXPECT_EQ(calls, (std::vector<std::string>{"monitor all", "clear monitor", "remove all devices",
                                                "clear monitor"}));
}

TEST_F(StationMenusWithoutWindow, SelectedEntryFollowsTheSelectedAddressAndGoesWithItsStation) {
    context.SelectStation(7);
    ASSERT_NE(context.SelectedEntry(), nullptr);
    EXPECT_EQ(context.SelectedEntry()->station, 7);
    // The selection keeps the address and not the entry: afterwards SelectedStation() still gives
    // 7, while SelectedEntry() gives null. Code that holds the address must therefore be ready for
    // a null entry.
    context.stationList.RemoveFirst(7);
    EXPECT_EQ(context.SelectedStation(), 7);
    EXPECT_EQ(context.SelectedEntry(), nullptr);
}

}  // namespace
