#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>

#include "dialogs/DialogWnd.h"

class StationIcon;

// The small dialog for one station icon: shows and edits its address, timeout and timeout count.
// "JoinNet" writes the values into the icon; an address text that is not a station address (1 to 247,
// StationAddress::Parse) changes nothing, is told through the refusal given and shows the icon's
// address again. "DetachNet" only swaps the two buttons. Nothing is sent to a drive. A new address goes through the
// re-addressing given, which moves everything that shows the station; refused, the dialog shows the
// icon's address again.
class DeviceManagerWnd : public DialogWnd {
public:
    explicit DeviceManagerWnd(StationIcon* icon);

    QString GetWindowClassName() const override { return QStringLiteral("UIDeviceManagerWnd"); }
    void Notify(ui::Notification& msg) override;

    int32_t Address() const { return address; }
    int32_t Timeout() const { return timeout; }
    int32_t TimeoutCount() const { return timeoutCount; }
    // Gives the icon a new address; false when it keeps its old one.
    void SetReaddressing(std::function<bool(StationIcon*, int32_t)> value) { readdress = std::move(value); }
    // Told when "JoinNet" is pressed with a text that is not a station address.
    void SetAddressRefusal(std::function<void()> value) { refuseAddress = std::move(value); }

protected:
    void OnSkinBuilt() override;

private:
    void SetJoined(bool joined);
    void ShowIconAddress();

    QPointer<StationIcon> icon;
    bool inverter = false;
    int32_t address = 1;
    QString addressText;
    int32_t timeout = 1000;
    int32_t timeoutCount = 5;
    int32_t closedResult = 0;
    std::function<bool(StationIcon*, int32_t)> readdress;
    std::function<void()> refuseAddress;
};
