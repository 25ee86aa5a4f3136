/*
 * Shows the serial, CAN and USB link settings in force on three pages and, on confirmation, puts
 * the edited ones into force. On creation the records of targets.active fill the controls and the
 * current link type picks the page; the page options then turn the pages. OnConfirm reads the
 * controls back, writes the defaults file, hands the records to targets.active and applies them to
 * targets.links. Pages count from 0 and link types from 1, so page + 1 is passed wherever a link
 * type is wanted.
 */
#include "dialogs/NetSettingWnd.h"

#include <string>
#include <vector>

#include "comm/ActiveLinkSettings.h"
#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "platform/SerialPortMap.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/ListLabelElement.h"
#include "ui/Option.h"
#include "ui/TabLayout.h"
#include "dialogs/DialogControls.h"

namespace {

// Indices into the tab layout. OnConfirm stores page + 1 as the link type, so reordering the tabs
// would change which link a page stands for.
constexpr int kSerialPage = 0;
constexpr int kCanPage = 1;
constexpr int kUsbPage = 2;

// Read both ways: SelectPage finds the option for a page, OnPageOption the page for an option's
// name.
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
    const CommunicationSettings& records = targets.active.Records();
    // The file is left as it is; only confirming the dialog writes a new one.
    if (const std::string problem = UnreadableSettingsFile(targets.defaultsFile);
        !problem.empty() && targets.report) {
        // Without a text source the heading is empty, and the problem still follows on its own
        // line.
        const QString text = targets.text ? targets.text(kUnreadableDefaultsText) : QString();
        targets.report(text + QLatin1Char('\n') + QString::fromStdString(problem));
    }
    // The port is selected here because ShowForm leaves the port list alone.
    FillPortList(records.serial.port);
    ShowForm(FormOfSettings(records));
    // ShowForm does not set the USB boxes either, so they are filled from the records directly.
    SetTextOf(link_settings_dialog::kUsbTimeout, QString::number(records.usb.timeoutMs));
    SetTextOf(link_settings_dialog::kUsbResendCount, QString::number(records.usb.resendCount));
    // A link type other than CAN or USB opens the serial page.
    switch (targets.links.linkType.load()) {
        case CommParts::kCanLink:
            SelectPage(kCanPage);
            break;
        case CommParts::kUsbLink:
            SelectPage(kUsbPage);
            break;
        default:
            SelectPage(kSerialPage);
            break;
    }
}

void NetSettingWnd::FillPortList(int selectPort) {
    auto* combo =
        dynamic_cast<ui::ComboBox*>(GetPaintManager().FindControl(link_settings_dialog::kSerialPort));
    if (combo == nullptr) return;
    // The list is filled again whenever the serial page is chosen, so the former entries have to
    // go first or they would appear twice.
    combo->RemoveAll();
    // Each entry shows the device path and the adapter's name beside its number; the number alone is
    // what the settings keep.
    const std::vector<SerialPortEntry> ports = SerialPortMap::Instance().Entries(targets.serialByIdFolder);
    // The first entry is the fallback when selectPort is not listed: with ports 3 and 5,
    // selectPort 5 ends at index 1 and selectPort 7 stays at index 0. With no ports the index is
    // -1 and nothing is selected.
    int selection = ports.empty() ? -1 : 0;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        auto* entry = new ui::ListLabelElement;
        entry->SetText(QString::fromStdString(ports[i].ListText()));
        combo->Add(entry);
        if (ports[i].port == selectPort) selection = static_cast<int>(i);
    }
    if (selection >= 0) combo->SelectItem(selection);
}

// Sets the tab and its option together for the opening page; a page chosen by the user arrives
// through OnPageOption instead.
void NetSettingWnd::SelectPage(int page) {
    if (auto* tabs = dynamic_cast<ui::TabLayout*>(
            GetPaintManager().FindControl(link_settings_dialog::kLinkPages))) {
        tabs->SelectItem(page);
    }
    for (const PageOption& option : kPageOptions) {
        if (option.page != page) continue;
        if (auto* selector = dynamic_cast<ui::Option*>(GetPaintManager().FindControl(option.name))) {
            selector->Selected(true, false);
        }
    }
    ShowSource(page);
}

int NetSettingWnd::ShownPage() {
    auto* tabs = dynamic_cast<ui::TabLayout*>(
        GetPaintManager().FindControl(link_settings_dialog::kLinkPages));
    // Without the tab layout the serial page counts as shown, so confirming then chooses link type
    // 1.
    return tabs == nullptr ? kSerialPage : tabs->GetCurSel();
}

void NetSettingWnd::ShowSource(int page) {
    // SourceOf is asked by link type, hence page + 1.
    const bool fromProject = targets.active.SourceOf(page + 1) == ActiveLinkSettings::Source::kProject;
    const int text = fromProject ? kFromProjectText : kFromDefaultsText;
    SetTextOf(link_settings_dialog::kSource, targets.text ? targets.text(text) : QString());
}

void NetSettingWnd::Notify(ui::Notification& msg) {
    if (msg.sender == nullptr) return;
    // DialogWnd::Notify is not called from here, so the close button needs its own branch below.
    const QString name = msg.sender->GetName();
    if (msg.type == QLatin1String("selectchanged")) {
        OnPageOption(name);
    } else if (msg.type == QLatin1String("click")) {
        if (name == link_settings_dialog::kConfirm) {
            OnConfirm();
        } else if (name == link_settings_dialog::kCancel || msg.sender == CloseButton()) {
            Close(kResultClosed);
        }
    }
}

void NetSettingWnd::OnPageOption(const QString& name) {
    for (const PageOption& option : kPageOptions) {
        if (name != QLatin1String(option.name)) continue;
        // An option that is not selected can also report selectchanged. Such a report is dropped,
        // so that only the option now selected turns the page.
        if (auto* selector = dynamic_cast<ui::Option*>(GetPaintManager().FindControl(name));
            selector != nullptr && !selector->IsSelected()) {
            return;
        }
        if (auto* tabs = dynamic_cast<ui::TabLayout*>(
                GetPaintManager().FindControl(link_settings_dialog::kLinkPages))) {
            tabs->SelectItem(option.page);
        }
        // The port list may have changed since the dialog opened; the port in force stays selected.
        if (option.page == kSerialPage) FillPortList(targets.active.Records().serial.port);
        ShowSource(option.page);
    }
}

// The order of the steps counts: the user's consent comes before any change, the link type is
// stored next, and the records are completed before they are confirmed and applied. Every way out
// closes with the same code, so that code does not tell a confirmation from a cancellation.
void NetSettingWnd::OnConfirm() {
    // The CAN page, index 1, gives link type 2.
    const int chosenType = ShownPage() + 1;
    if (chosenType != targets.links.linkType.load()) {
        // A missing askUser counts as a refusal. Nothing is then stored, written or applied, and
        // edits on all pages are dropped.
        if (!targets.askUser || targets.askUser(kSwitchLinkTypeText) != kResultOk) {
            Close(kResultClosed);
            return;
        }
        targets.links.linkType.store(chosenType);
    }
    // Everything the dialog shows goes into force even when the defaults file cannot be written; the
    // user is told that they were not saved.
    CommunicationSettings confirmed = targets.active.Records();
    std::string unsaved;
    // The write stands first in the condition, so it is done even when there is no report function
    // to tell of a failure.
    if (!WriteCommunicationConfiguration(targets.defaultsFile, ReadForm(), confirmed, &unsaved) && targets.report) {
        targets.report(QString::fromStdString(unsaved));
    }
    // ReadForm carries no USB values, so they are taken from their boxes here, before Confirm
    // receives the records.
    confirmed.usb.timeoutMs = LinkChoices::LeadingInt(Std(TextOf("Edit_USBCommTimeout")));
    confirmed.usb.resendCount = LinkChoices::LeadingInt(Std(TextOf("Edit_USBReSendCount")));
    // ApplyTo is given only the links, not the records, so Confirm has to hand over the new ones
    // first.
    targets.active.Confirm(confirmed, chosenType);
    targets.active.ApplyTo(targets.links);
    Close(kResultClosed);
}

// A combo box the skin lacks, or a control of another type, reads as index -1, which ShowForm
// treats as no selection.
int NetSettingWnd::ComboIndex(const char* name) {
    auto* combo = dynamic_cast<ui::ComboBox*>(GetPaintManager().FindControl(QLatin1String(name)));
    return combo == nullptr ? -1 : combo->GetCurSel();
}

// A missing control reads as an empty text, so the callers need no null test.
QString NetSettingWnd::TextOf(const char* name) {
    ui::Control* control = GetPaintManager().FindControl(QLatin1String(name));
    return control == nullptr ? QString() : control->GetText();
}

// The counterpart of ShowForm, with the port text in addition. A control added to one of the two
// usually belongs in the other, or its value is shown but not read back.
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
    // Without the check box the form keeps its initial oneRequestPerCode.
    if (auto* check = dynamic_cast<ui::CheckBox*>(
            GetPaintManager().FindControl(link_settings_dialog::kSerialOneRequestPerCode))) {
        form.oneRequestPerCode = check->GetCheck();
    }
    form.canAdapterIndex = ComboIndex("Combo_CanlinkSelectedCom");
    form.canBaudRateIndex = ComboIndex("Combo_CanlinkselectedBaudRate");
    form.canTimeout = Std(TextOf("Edit_CanlinkCommTimeout"));
    form.canResendCount = Std(TextOf("Edit_CanlinkReSendCount"));
    return form;
}

void NetSettingWnd::ShowForm(const LinkSettingsForm& form) {
    ui::PaintManager& manager = GetPaintManager();
    // Combo boxes missing from the skin are skipped. Every negative index is passed on as -1, so
    // -3 and -1 both clear the selection.
    const auto select = [&manager](const char* name, int index) {
        auto* combo = dynamic_cast<ui::ComboBox*>(manager.FindControl(QLatin1String(name)));
        // A value the list lacks selects nothing rather than leave a choice that is not in force.
        if (combo != nullptr) combo->SelectItem(index < 0 ? -1 : index, false);
    };
    select("Combo_selectedBaudRate", form.baudRateIndex);
    select("Combo_Parity", form.parityIndex);
    select("Combo_DataBit", form.dataBitsIndex);
    select("Combo_StopBit", form.stopBitsIndex);
    select("Combo_CanlinkSelectedCom", form.canAdapterIndex);
    select("Combo_CanlinkselectedBaudRate", form.canBaudRateIndex);
    SetTextOf(link_settings_dialog::kSerialTimeout, QString::fromStdString(form.serialTimeout));
    SetTextOf(link_settings_dialog::kSerialFrameTimeout, QString::fromStdString(form.frameTimeout));
    SetTextOf(link_settings_dialog::kSerialResendCount, QString::fromStdString(form.serialResendCount));
    SetTextOf(link_settings_dialog::kCanTimeout, QString::fromStdString(form.canTimeout));
    if (auto* check = dynamic_cast<ui::CheckBox*>(
            manager.FindControl(link_settings_dialog::kSerialOneRequestPerCode))) {
        check->SetCheck(form.oneRequestPerCode, false);
    }
    SetTextOf(link_settings_dialog::kCanResendCount, QString::fromStdString(form.canResendCount));
}
