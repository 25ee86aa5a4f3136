#pragma once

#include <atomic>
#include <memory>

#include "comm/LinkDevice.h"
#include "comm/LinkThreadOwner.h"

class UsbDeviceHandle;

// The direct USB link device: opens the first drive met in the bus walk (vendor 0x0804, product 0x0201,
// configuration 1, interface 0) and runs the USB link thread while open. Close cancels a transfer under
// way, so the link thread never waits out its long read.
class UsbLink : public LinkDevice {
public:
    static constexpr uint16_t kVendorId = 0x0804;
    static constexpr uint16_t kProductId = 0x0201;
    static constexpr int kConfiguration = 1;
    static constexpr int kInterface = 0;

    explicit UsbLink(LinkWiring wiring);
    ~UsbLink() override;

    [[nodiscard]] bool Open() override;
    bool Close() override;
    std::string Endpoint() const override;

private:
    std::shared_ptr<UsbDeviceHandle> handle;  // shared with the link thread
};
