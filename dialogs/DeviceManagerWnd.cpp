#include "dialogs/DeviceManagerWnd.h"

#include "files/CommunicationConfigFile.h"
#include "views/StationIcon.h"

DeviceManagerWnd::DeviceManagerWnd(StationIcon* icon)
    : DialogWnd(QStringLiteral("DeviceManager.xml"), closedResult), icon(icon) {
    inverter = icon != nullptr && icon->GetClass() == QLatin1String("RZM_INVENTER");
}

void DeviceManagerWnd::OnSkinBuilt() {
    if (icon == nullptr) return;
    address = icon->GetStationAddress();
    timeout = icon->GetTimeout();
    timeoutCount = icon->GetTimeoutCount();
    SetTextOf(QStringLiteral("CurrentMac"), QString::number(address));
    SetTextOf(QStringLiteral("CurrentTimeout"), QString::number(timeout));
    SetTextOf(QStringLiteral("CurrentTimeoutCount"), QString::number(timeoutCount));
    // A servo's buttons keep the state its skin gives them.
    if (inverter) SetJoined(icon->IsOnline());
}

void DeviceManagerWnd::SetJoined(bool joined) {
    if (ui::Control* join = GetPaintManager().FindControl(QStringLiteral("JoinNet")))
        join->SetEnabled(!joined);
    if (ui::Control* detach = GetPaintManager().FindControl(QStringLiteral("DetachNet")))
        detach->SetEnabled(joined);
}

void DeviceManagerWnd::Notify(ui::Notification& msg) {
    if (msg.sender == nullptr) return;
    const QString name = msg.sender->GetName();
    if (msg.type == QLatin1String("textchanged")) {
        const int32_t value = LinkChoices::LeadingInt(msg.sender->GetText().toStdString());
        if (name == QLatin1String("CurrentMac")) address = value;
        if (name == QLatin1String("CurrentTimeout")) timeout = value;
        if (name == QLatin1String("CurrentTimeoutCount")) timeoutCount = value;
        return;
    }
    if (msg.type != QLatin1String("click")) return;
    if (msg.sender == CloseButton() || name == QLatin1String("CancelOperate")) {
        Close(kResultClosed);
    } else if (name == QLatin1String("JoinNet")) {
        if (icon != nullptr) {
            icon->SetTimeout(timeout);
            icon->SetTimeoutCount(timeoutCount);
            icon->SetStationAddress(address);
        }
        SetJoined(true);
    } else if (name == QLatin1String("DetachNet")) {
        SetJoined(false);
    }
}
