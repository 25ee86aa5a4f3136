/*
 * Drives the station settings dialog through its named controls, as a user would, and checks what
 * reaches the station icon behind it. A test opens the dialog on an icon with address 4, types
 * texts, clicks join or detach, and then reads both the icon and the buttons. Valid addresses must
 * be written together with the timeouts, while a refused address must leave the icon as it was.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TestApplication.h"
#include "dialogs/DeviceManagerWnd.h"
#include "ui/WindowMessages.h"
#include "views/StationIcon.h"

namespace {

class DeviceManager : public ::testing::Test {
protected:
    void SetUp() override {
        // The skin folder has to be set before Open() creates a window.
        ui::PaintManager::SetResourcePath(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/EN"));
        icon->SetStationAddress(4);
    }
    // The dialog was given a pointer to the icon, so it goes first. A test that never opened a
    // dialog leaves a null pointer, which delete ignores.
    void TearDown() override {
        delete dialog;
        delete icon;
    }
    void Open() {
        dialog = new DeviceManagerWnd(icon);
        dialog->Create(nullptr, QStringLiteral("DeviceManagerWnd"), ui::WindowStyle::kDialog, 0, 0, 0, 350,
                       500);
        dialog->ShowWindow(true);
        Settle();
    }
    ui::Control* Find(const char* name) { return dialog->GetPaintManager().FindControl(name); }
    // SetText is followed by an explicit "textchanged" notification, so the dialog hears of the
    // change as it would of typing.
    void Type(const char* name, const char* text) {
        Find(name)->SetText(text);
        Find(name)->Notify(QStringLiteral("textchanged"));
    }
    void Click(const char* name) { Find(name)->Notify(QStringLiteral("click")); }

    // Declared first, so the application exists before the icon below is constructed.
    QApplication& app = TestApplication();
    StationIcon* icon = new RZM_Inventer;
    DeviceManagerWnd* dialog = nullptr;
};

TEST_F(DeviceManager, ShowsTheIconsValuesAndItsNetworkState) {
    for (const int online : {1, 0}) {
        icon->SetOnline(online);
        Open();
        EXPECT_EQ(Find("CurrentMac")->GetText(), "4");
        EXPECT_EQ(Find("CurrentTimeout")->GetText(), "1000");
        EXPECT_EQ(Find("CurrentTimeoutCount")->GetText(), "5");
        // Exactly one of the two buttons is enabled: joining when offline, detaching when online.
        EXPECT_EQ(Find("JoinNet")->IsEnabled(), online == 0);
        EXPECT_EQ(Find("DetachNet")->IsEnabled(), online == 1);
        delete dialog;
        // Without the reset, TearDown would delete the same window a second time.
        dialog = nullptr;
    }
}

// addressAfter is the icon's address after the click: the typed number for a join, the old address
// 4 for a refusal.
struct JoinCase {
    const char* name;
    const char* address;
    int32_t addressAfter;
};

class DeviceManagerJoin : public DeviceManager, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(DeviceManagerJoin, WritesTheValuesIntoTheIcon) {
    Open();
    Type("CurrentMac", GetParam().address);
    // The timeout is read leniently, so "750ms" counts as 750, whereas an address with letters
    // behind it is refused.
    Type("CurrentTimeout", "750ms");
    Type("CurrentTimeoutCount", "3");
    Click("JoinNet");
    EXPECT_EQ(icon->GetStationAddress(), GetParam().addressAfter);
    EXPECT_EQ(icon->GetTimeout(), 750);
    EXPECT_EQ(icon->GetTimeoutCount(), 3);
    EXPECT_FALSE(Find("JoinNet")->IsEnabled());
    EXPECT_TRUE(Find("DetachNet")->IsEnabled());
    Click("DetachNet");
    EXPECT_TRUE(Find("JoinNet")->IsEnabled());
    // Closing keeps what was joined.
    Click("CancelOperate");
    EXPECT_EQ(icon->GetTimeout(), 750);
}

INSTANTIATE_TEST_SUITE_P(Addresses, DeviceManagerJoin,
                         ::testing::Values(JoinCase{"Number", "17", 17}, JoinCase{"FirstStation", "1", 1},
                                           JoinCase{"LastStation", "247", 247},
                                           JoinCase{"BlanksAround", " 9 ", 9}),
                         [](const auto& info) { return std::string(info.param.name); });

class DeviceManagerRefusal : public DeviceManager, public ::testing::WithParamInterface<JoinCase> {};

// A text that is not a station address changes nothing (not even the timeouts typed with it), is told
// through the refusal, never reaches the re-addressing, and the icon's address is shown again.
TEST_P(DeviceManagerRefusal, RefusesAddressesThatAreNotAStation) {
    Open();
    int refusals = 0;
    std::vector<int32_t> readdressed;
    // Stands in for the message to the user, so the test can count refusals without a box opening.
    dialog->SetAddressRefusal([&refusals] { ++refusals; });
    dialog->SetReaddressing([&readdressed](StationIcon*, int32_t to) {
        readdressed.push_back(to);
        return true;
    });
    Type("CurrentMac", GetParam().address);
    Type("CurrentTimeout", "750ms");
    Click("JoinNet");
    EXPECT_EQ(refusals, 1);
    // The address must be judged before the re-addressing is called, since that call would act on
    // the station itself.
    EXPECT_TRUE(readdressed.empty());
    EXPECT_EQ(icon->GetStationAddress(), GetParam().addressAfter);
    EXPECT_EQ(icon->GetTimeout(), 1000);
    EXPECT_EQ(Find("CurrentMac")->GetText(), "4");
    EXPECT_TRUE(Find("JoinNet")->IsEnabled());
    // The address shown again is taken as it is: joining now keeps it and asks nothing.
    Click("JoinNet");
    // Still one: the restored "4" passes, so the second click adds no refusal.
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(icon->GetStationAddress(), 4);
}

// 0 and 248 lie just outside the accepted range of 1 to 247, whose ends the join cases cover.
INSTANTIATE_TEST_SUITE_P(Addresses, DeviceManagerRefusal,
                         ::testing::Values(JoinCase{"Broadcast", "0", 4}, JoinCase{"Reserved", "248", 4},
                                           JoinCase{"ByteMax", "255", 4}, JoinCase{"OutOfRange", "300", 4},
                                           JoinCase{"Letters", "abc", 4}, JoinCase{"DigitsThenLetters", "12abc", 4},
                                           JoinCase{"Negative", "-3", 4}, JoinCase{"Empty", "", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
