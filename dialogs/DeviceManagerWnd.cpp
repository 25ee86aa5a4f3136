#include "dialogs/DeviceManagerWnd.h"

#include "files/CommunicationConfigFile.h"
#include "protocol/DriveCodes.h"
#include "views/StationIcon.h"
#include "dialogs/DialogControls.h"

DeviceManagerWnd::DeviceManagerWnd(StationIcon* icon)
    : DialogWnd(QStringLiteral("DeviceManager.xml"), closedResult), icon(icon) {
    inverter = icon != nullptr && icon->GetClass() == device_manager_dialog::kInverterIcon;
}

void DeviceManagerWnd::OnSkinBuilt() {
    if (icon == nullptr) return;
    ShowIconAddress();
    timeout = icon->GetTimeout();
    timeoutCount = icon->GetTimeoutCount();
    SetTextOf(device_manager_dialog::kTimeout, QString::number(timeout));
    SetTextOf(device_manager_dialog::kTimeoutCount, QString::number(timeoutCount));
    // A servo's buttons keep the state its skin gives them.
    if (inverter) SetJoined(icon->IsOnline());
}

void DeviceManagerWnd::ShowIconAddress() {
    address = icon->GetStationAddress();
    addressText = QString::number(address);
    SetTextOf(device_manager_dialog::kAddress, addressText);
}

void DeviceManagerWnd::SetJoined(bool joined) {
    // Enabling is always set as a pair, so at most one of the two buttons can be clicked
    // afterwards.
    if (ui::Control* join = GetPaintManager().FindControl(device_manager_dialog::kJoin))
        join->SetEnabled(!joined);
    if (ui::Control* detach = GetPaintManager().FindControl(device_manager_dialog::kDetach))
        detach->SetEnabled(joined);
}

void DeviceManagerWnd::Notify(ui::Notification& msg) {
    if (msg.sender == nullptr) return;
    const QString name = msg.sender->GetName();
    if (msg.type == QLatin1String("textchanged")) {
        const int32_t value = LinkChoices::LeadingInt(msg.sender->GetText().toStdString());
        if (name == device_manager_dialog::kAddress) {
            address = value;
            addressText = msg.sender->GetText().trimmed();
        }
        if (name == device_manager_dialog::kTimeout) timeout = value;
        if (name == device_manager_dialog::kTimeoutCount) timeoutCount = value;
        return;
    }
    if (msg.type != QLatin1String("click")) return;
    if (msg.sender == CloseButton() || name == device_manager_dialog::kCancel) {
        Close(kResultClosed);
    } else if (name == device_manager_dialog::kJoin) {
        if (icon != nullptr) {
            const std::optional<int32_t> typed = StationAddress::Parse(addressText.toStdString());
            if (!typed) {
                // Nothing changes: broadcast, reserved and unreadable addresses never reach the station.
                if (refuseAddress) refuseAddress();
                ShowIconAddress();
                return;
            }
            address = *typed;
            icon->SetTimeout(timeout);
            icon->SetTimeoutCount(timeoutCount);
            if (!readdress) {
                icon->SetStationAddress(address);
            } else if (address != icon->GetStationAddress() && !readdress(icon, address)) {
                ShowIconAddress();
                return;
            }
        }
        SetJoined(true);
    } else if (name == device_manager_dialog::kDetach) {
        SetJoined(false);
    }
}
