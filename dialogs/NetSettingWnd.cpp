#include "dialogs/NetSettingWnd.h"

#include <string>
#include <vector>

#include "comm/RZM_485NetCard.h"
#include "comm/RZM_CanlinkCard.h"
#include "comm/UsbLink.h"
#include "ui/ComboBox.h"
#include "ui/ListLabelElement.h"
#include "ui/Option.h"
#include "ui/TabLayout.h"

namespace {

constexpr int kSerialPage = 0;
constexpr int kCanPage = 1;
constexpr int kUsbPage = 2;

struct PageOption {
    const char* name;
    int page;
};
// "ProfibusSetting" is shown but selects no page.
constexpr PageOption kPageOptions[] = {
    {"CommonSetting", kSerialPage}, {"CanlinkSetting", kCanPage}, {"USBSetting", kUsbPage}};

std::string Std(const QString& text) {
    return text.toStdString();
}

}  // namespace

NetSettingWnd::NetSettingWnd(NetSettingTargets targets)
    : DialogWnd(QStringLiteral("Net485Setting.xml"), closedResult), targets(std::move(targets)) {}

void NetSettingWnd::OnSkinBuilt() {
    switch (targets.linkType.load()) {
        case 2:
            SelectPage(kCanPage);
            break;
        case 3:
            SelectPage(kUsbPage);
            break;
        default:
            FillPortList(true);
            SelectPage(kSerialPage);
            break;
    }
    SetTextOf(QStringLiteral("Edit_USBCommTimeout"), QString::number(targets.settings.usb.timeoutMs));
    SetTextOf(QStringLiteral("Edit_USBReSendCount"), QString::number(targets.settings.usb.resendCount));
    LinkSettingsForm form = ReadForm();
    const bool saved = std::filesystem::exists(targets.configurationFile);
    if (ReadCommunicationConfiguration(saved ? targets.configurationFile : targets.presetFile, form)) {
        ShowForm(form);
    }
}

void NetSettingWnd::FillPortList(bool selectCardPort) {
    auto* combo =
        dynamic_cast<ui::ComboBox*>(GetPaintManager().FindControl(QStringLiteral("Combo_SelectedCom")));
    if (combo == nullptr) return;
    combo->RemoveAll();
    std::vector<std::string> ports;
    ListSerialPorts(ports);
    int selection = ports.empty() ? -1 : 0;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        auto* entry = new ui::ListLabelElement;
        entry->SetText(QString::fromStdString(ports[i]));
        combo->Add(entry);
        if (selectCardPort && LinkChoices::PortNumber(ports[i]) == targets.serialCard.GetPort()) {
            selection = static_cast<int>(i);
        }
    }
    if (selection >= 0) combo->SelectItem(selection);
}

void NetSettingWnd::SelectPage(int page) {
    if (auto* tabs = dynamic_cast<ui::TabLayout*>(
            GetPaintManager().FindControl(QStringLiteral("switchcommunicationcard")))) {
        tabs->SelectItem(page);
    }
    for (const PageOption& option : kPageOptions) {
        if (option.page != page) continue;
        if (auto* selector = dynamic_cast<ui::Option*>(GetPaintManager().FindControl(option.name))) {
            selector->Selected(true, false);
        }
    }
}

void NetSettingWnd::Notify(ui::Notification& msg) {
    if (msg.sender == nullptr) return;
    const QString name = msg.sender->GetName();
    if (msg.type == QLatin1String("selectchanged")) {
        OnPageOption(name);
    } else if (msg.type == QLatin1String("itemselect")) {
        OnComboChoice(name, static_cast<int>(msg.wParam));
    } else if (msg.type == QLatin1String("click")) {
        if (name == QLatin1String("Config_YES")) {
            OnConfirm();
        } else if (name == QLatin1String("Config_Cancel") || msg.sender == CloseButton()) {
            Close(kResultClosed);
        }
    }
}

void NetSettingWnd::OnPageOption(const QString& name) {
    for (const PageOption& option : kPageOptions) {
        if (name != QLatin1String(option.name)) continue;
        if (auto* selector = dynamic_cast<ui::Option*>(GetPaintManager().FindControl(name));
            selector != nullptr && !selector->IsSelected()) {
            return;
        }
        if (auto* tabs = dynamic_cast<ui::TabLayout*>(
                GetPaintManager().FindControl(QStringLiteral("switchcommunicationcard")))) {
            tabs->SelectItem(option.page);
        }
        if (option.page == kSerialPage) FillPortList(false);
    }
}

void NetSettingWnd::OnComboChoice(const QString& name, int index) {
    using namespace LinkChoices;
    const int linkType = targets.linkType.load();
    if (linkType == 1) {
        RZM_485NetCard& card = targets.serialCard;
        if (name == QLatin1String("Combo_SelectedCom")) {
            if (const int port = PortNumber(Std(TextOf("Combo_SelectedCom"))); port > 0) {
                card.SetPort(port);
                targets.settings.serial.port = card.GetPort();
            }
        } else if (name == QLatin1String("Combo_selectedBaudRate") && index >= 0 && index < 8) {
            card.SetBaudRate(kBaudRates[index]);
        } else if (name == QLatin1String("Combo_Parity") && index >= 0 && index < 5) {
            card.SetParity(kParities[index]);
        } else if (name == QLatin1String("Combo_DataBit") && index >= 0 && index < 3) {
            card.SetDataBits(kDataBits[index]);
        } else if (name == QLatin1String("Combo_StopBit") && index >= 0 && index < 2) {
            card.SetStopBits(kStopBits[index]);
        }
    } else if (linkType == 2) {
        RZM_CanlinkCard& card = targets.canCard;
        if (name == QLatin1String("Combo_CanlinkSelectedCom") && index >= 0 && index < 3) {
            card.SetAdapter(index + 1);
        } else if (name == QLatin1String("Combo_CanlinkselectedBaudRate") && index >= 0 && index < 8) {
            card.SetBaudRateK(kCanBaudRatesK[index]);
        }
    }
}

void NetSettingWnd::OnConfirm() {
    int page = kSerialPage;
    if (auto* tabs = dynamic_cast<ui::TabLayout*>(
            GetPaintManager().FindControl(QStringLiteral("switchcommunicationcard")))) {
        page = tabs->GetCurSel();
    }
    const int chosenType = page + 1;
    if (chosenType != targets.linkType.load()) {
        if (!targets.askUser || targets.askUser(kSwitchLinkTypeText) != kResultOk) {
            Close(kResultClosed);
            return;
        }
        targets.linkType.store(chosenType);
    }
    // A file that cannot be written is skipped: the settings still apply to this session.
    WriteCommunicationConfiguration(targets.configurationFile, ReadForm(), targets.settings);
    ApplyToLinkDevice(chosenType);
    Close(kResultClosed);
}

void NetSettingWnd::ApplyToLinkDevice(int linkType) {
    using LinkChoices::LeadingInt;
    CommunicationSettings& settings = targets.settings;
    if (linkType == 1) {
        RZM_485NetCard& card = targets.serialCard;
        // The whole confirmed line goes to the card, also when the page was chosen just now.
        card.SetPort(settings.serial.port);
        card.SetBaudRate(settings.serial.baudRate);
        card.SetParity(settings.serial.parity);
        card.SetDataBits(settings.serial.dataBits);
        card.SetStopBits(settings.serial.stopBits);
        card.SetTimeout(settings.serial.timeoutMs);
        card.SetFrameTimeout(settings.serial.frameTimeoutMs);
        card.SetResendCount(settings.serial.resendCount);
    } else if (linkType == 2) {
        RZM_CanlinkCard& card = targets.canCard;
        card.SetAdapter(LinkChoices::CanAdapterForDeviceType(settings.can.deviceType));
        card.SetBaudRateK(settings.can.baudRateK);
        card.SetTimeout(settings.can.timeoutMs);
        card.SetResendCount(settings.can.resendCount);
    } else if (linkType == 3) {
        settings.usb.timeoutMs = LeadingInt(Std(TextOf("Edit_USBCommTimeout")));
        settings.usb.resendCount = LeadingInt(Std(TextOf("Edit_USBReSendCount")));
        targets.usbLink.SetTimeout(settings.usb.timeoutMs);
        targets.usbLink.SetResendCount(settings.usb.resendCount);
    }
}

int NetSettingWnd::ComboIndex(const char* name) {
    auto* combo = dynamic_cast<ui::ComboBox*>(GetPaintManager().FindControl(QLatin1String(name)));
    return combo == nullptr ? -1 : combo->GetCurSel();
}

QString NetSettingWnd::TextOf(const char* name) {
    ui::Control* control = GetPaintManager().FindControl(QLatin1String(name));
    return control == nullptr ? QString() : control->GetText();
}

LinkSettingsForm NetSettingWnd::ReadForm() {
    LinkSettingsForm form;
    form.portText = Std(TextOf("Combo_SelectedCom"));
    form.baudRateIndex = ComboIndex("Combo_selectedBaudRate");
    form.parityIndex = ComboIndex("Combo_Parity");
    form.dataBitsIndex = ComboIndex("Combo_DataBit");
    form.stopBitsIndex = ComboIndex("Combo_StopBit");
    form.serialTimeout = Std(TextOf("Edit_CommTimeout"));
    form.frameTimeout = Std(TextOf("Edit_CommWaitTime"));
    form.serialResendCount = Std(TextOf("Edit_ReSendCount"));
    form.canAdapterIndex = ComboIndex("Combo_CanlinkSelectedCom");
    form.canBaudRateIndex = ComboIndex("Combo_CanlinkselectedBaudRate");
    form.canTimeout = Std(TextOf("Edit_CanlinkCommTimeout"));
    form.canResendCount = Std(TextOf("Edit_CanlinkReSendCount"));
    return form;
}

void NetSettingWnd::ShowForm(const LinkSettingsForm& form) {
    ui::PaintManager& manager = GetPaintManager();
    const auto select = [&manager](const char* name, int index) {
        auto* combo = dynamic_cast<ui::ComboBox*>(manager.FindControl(QLatin1String(name)));
        if (combo != nullptr && index >= 0) combo->SelectItem(index, false);
    };
    select("Combo_selectedBaudRate", form.baudRateIndex);
    select("Combo_Parity", form.parityIndex);
    select("Combo_DataBit", form.dataBitsIndex);
    select("Combo_StopBit", form.stopBitsIndex);
    select("Combo_CanlinkSelectedCom", form.canAdapterIndex);
    select("Combo_CanlinkselectedBaudRate", form.canBaudRateIndex);
    SetTextOf(QStringLiteral("Edit_CommTimeout"), QString::fromStdString(form.serialTimeout));
    SetTextOf(QStringLiteral("Edit_CommWaitTime"), QString::fromStdString(form.frameTimeout));
    SetTextOf(QStringLiteral("Edit_ReSendCount"), QString::fromStdString(form.serialResendCount));
    SetTextOf(QStringLiteral("Edit_CanlinkCommTimeout"), QString::fromStdString(form.canTimeout));
    SetTextOf(QStringLiteral("Edit_CanlinkReSendCount"), QString::fromStdString(form.canResendCount));
}
