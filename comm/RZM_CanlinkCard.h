#pragma once

#include <atomic>

#include "comm/CanBitTiming.h"
#include "comm/LinkDevice.h"
#include "comm/LinkThreadOwner.h"

// The CAN link device: the adapter model and bit rate, the adapter driver's open, init, start and close,
// and the CAN link thread while the link is open. The rate and model take effect at the next Open.
class RZM_CanlinkCard : public LinkDevice {
public:
    static constexpr int kDefaultBaudRateK = 250;

    explicit RZM_CanlinkCard(LinkWiring wiring);
    ~RZM_CanlinkCard() override;

    [[nodiscard]] bool Open() override;
    bool Close() override;
    std::string Endpoint() const override;

    // kbit/s, a rate of the bit-timing tables.
    void SetBaudRateK(int k) { baudRateK = k; }
    int GetBaudRateK() const { return baudRateK; }
    // 1 USBCAN1, 2 USBCAN2, 3 USBCAN_2E_U.
    void SetAdapter(int model) { adapter = model; }
    int GetAdapter() const { return adapter; }
    // The driver device type of the adapter the link was opened with; 0 before the first Open.
    int GetDeviceType() const { return deviceType; }

private:
    bool StartAdapter();

    int baudRateK = kDefaultBaudRateK;
    int adapter = CanBitTiming::kUsbCan2;
    int deviceType = 0;
};
