#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TestApplication.h"
#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "comm/RZM_CanlinkCard.h"
#include "dialogs/NetSettingWnd.h"
#include "ui/ComboBox.h"
#include "ui/Option.h"
#include "ui/WindowMessages.h"

namespace {

// Ports 3 and 5 exist on this "machine"; the map reads them once, before the first listing.
const bool kPortsMapped = [] {
    setenv("DRIVEDESK_COM3", "/dev/null", 1);
    setenv("DRIVEDESK_COM5", "/dev/zero", 1);
    return true;
}();

class NetSettingDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kPortsMapped);
        TestApplication();
        ui::PaintManager::SetResourcePath(QStringLiteral(DRIVEDESK_BIN_SKIN_DIR "/EN"));
        folder = std::filesystem::temp_directory_path() /
                 ("drivedesk-netsetting-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        delete dialog;
        std::filesystem::remove_all(folder);
    }

    void Open() {
        NetSettingTargets targets{*context.serialCard,
                                  *context.canCard,
                                  *context.usbLink,
                                  settings,
                                  context.linkType,
                                  folder / "drivedesk" / "CommunicationConfigure.xml",
                                  DRIVEDESK_BIN_SKIN_DIR "/EN/CommunicationConfigure.xml",
                                  [this](int code) {
                                      questions.push_back(code);
                                      return answer;
                                  }};
        dialog = new NetSettingWnd(targets);
        dialog->Create(nullptr, QStringLiteral("DeviceManagerWnd"), ui::WindowStyle::kDialog, 0, 0, 0, 350,
                       500);
        dialog->ShowWindow(true);
        Settle();
    }
    template <typename T = ui::Control>
    T* Find(const char* name) {
        return dynamic_cast<T*>(dialog->GetPaintManager().FindControl(name));
    }
    void Click(const char* name) { Find(name)->Notify(QStringLiteral("click")); }
    bool SavedFileExists() const {
        return std::filesystem::exists(folder / "drivedesk" / "CommunicationConfigure.xml");
    }

    LinkStack context;
    CommunicationSettings settings;
    std::filesystem::path folder;
    NetSettingWnd* dialog = nullptr;
    std::vector<int> questions;
    int answer = 2;
};

TEST_F(NetSettingDialog, SerialProjectSelectsTheCardsPortOrTheFirstListed) {
    // Port 7 is not on the machine: the first listed port is selected.
    for (const auto& [cardPort, expected] :
         {std::pair{5, "COM5 "}, std::pair{3, "COM3 "}, std::pair{7, ""}}) {
        context.serialCard->SetPort(cardPort);
        Open();
        auto* ports = Find<ui::ComboBox>("Combo_SelectedCom");
        if (*expected == '\0') {
            EXPECT_EQ(ports->GetCurSel(), 0);
        } else {
            EXPECT_TRUE(ports->GetText().startsWith(expected))
                << cardPort << " " << ports->GetText().toStdString();
        }
        EXPECT_EQ(Find<ui::Option>("CommonSetting")->IsSelected(), true);
        delete dialog;
        dialog = nullptr;
    }
}

TEST_F(NetSettingDialog, PresetsFromTheSkinCopyUntilTheUserSaved) {
    Open();
    // The skin copy gives 9600 and the USBCAN_2E_U adapter.
    EXPECT_EQ(Find<ui::ComboBox>("Combo_selectedBaudRate")->GetCurSel(), 3);
    EXPECT_EQ(Find<ui::ComboBox>("Combo_CanlinkSelectedCom")->GetCurSel(), 2);
    Find<ui::ComboBox>("Combo_selectedBaudRate")->SelectItem(7, true);
    Click("Config_YES");
    ASSERT_TRUE(SavedFileExists());
    EXPECT_EQ(settings.serial.baudRate, 115200);
    EXPECT_EQ(context.serialCard->GetBaudRate(), 115200);
    delete dialog;
    dialog = nullptr;

    Open();
    EXPECT_EQ(Find<ui::ComboBox>("Combo_selectedBaudRate")->GetCurSel(), 7);
}

TEST_F(NetSettingDialog, CancelKeepsTheChoiceOnTheCardButSavesNothing) {
    Open();
    Find<ui::ComboBox>("Combo_selectedBaudRate")->SelectItem(4, true);
    Find<ui::ComboBox>("Combo_StopBit")->SelectItem(1, true);
    Find<ui::ComboBox>("Combo_Parity")->SelectItem(4, true);
    Click("Config_Cancel");
    EXPECT_EQ(context.serialCard->GetBaudRate(), 19200);
    EXPECT_EQ(context.serialCard->GetStopBits(), 2);
    EXPECT_EQ(context.serialCard->GetParity(), 'S');
    EXPECT_FALSE(SavedFileExists());
    EXPECT_EQ(settings.serial.baudRate, 9600);
}

TEST_F(NetSettingDialog, SwitchingTheLinkTypeAsksFirst) {
    struct Case {
        int answer;
        int linkTypeAfter;
        bool saved;
    };
    for (const Case& c : {Case{3, CommParts::kSerialLink, false}, Case{2, CommParts::kCanLink, true}}) {
        context.linkType = CommParts::kSerialLink;
        questions.clear();
        answer = c.answer;
        Open();
        Find<ui::Option>("CanlinkSetting")->Selected(true);
        Find<ui::ComboBox>("Combo_CanlinkselectedBaudRate")->SelectItem(3, true);
        Find("Edit_CanlinkCommTimeout")->SetText("abc");
        Click("Config_YES");
        EXPECT_EQ(questions, std::vector<int>{NetSettingWnd::kSwitchLinkTypeText});
        EXPECT_EQ(context.linkType.load(), c.linkTypeAfter);
        EXPECT_EQ(SavedFileExists(), c.saved);
        if (c.saved) {
            // The confirmed CAN settings reach the CAN card; letters in the timeout become 0.
            EXPECT_EQ(context.canCard->GetBaudRateK(), 250);
            EXPECT_EQ(settings.can.timeoutMs, 0);
        }
        delete dialog;
        dialog = nullptr;
    }
}

TEST_F(NetSettingDialog, ConfirmingTheCurrentTypeAsksNothing) {
    context.linkType = CommParts::kUsbLink;
    Open();
    EXPECT_TRUE(Find<ui::Option>("USBSetting")->IsSelected());
    Find("Edit_USBCommTimeout")->SetText("800");
    Find("Edit_USBReSendCount")->SetText("4");
    Click("Config_YES");
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(settings.usb.timeoutMs, 800);
    EXPECT_EQ(settings.usb.resendCount, 4);
    EXPECT_EQ(context.timing.communicationTimeout, 800);
    EXPECT_EQ(context.timing.resendCount, 4);
}

}  // namespace
