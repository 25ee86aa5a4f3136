#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>

#include "dialogs/DialogWnd.h"

class StationIcon;

// The small dialog for one station icon: shows and edits its address, timeout and timeout count.
// "JoinNet" writes the values into the icon (an address outside 0 to 255 is ignored by the icon),
// "DetachNet" only swaps the two buttons. Nothing is sent to a drive. A new address goes through the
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

protected:
    void OnSkinBuilt() override;

private:
    void SetJoined(bool joined);

    QPointer<StationIcon> icon;
    bool inverter = false;
    int32_t address = 1;
    int32_t timeout = 1000;
    int32_t timeoutCount = 5;
    int32_t closedResult = 0;
    std::function<bool(StationIcon*, int32_t)> readdress;
};
