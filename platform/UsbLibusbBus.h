/*
 * Offers USB devices through the UsbBus interface, keeping its state behind a forward-declared
 * context whose definition includers need not see.
 */
#pragma once

#include <memory>

#include "platform/UsbBus.h"

struct UsbLibusbContext;

// The machine's USB devices through libusb-1.0.
class UsbLibusbBus : public UsbBus {
public:
    UsbLibusbBus();
    ~UsbLibusbBus() override;

    std::vector<UsbDeviceInfo> Devices() override;
    std::unique_ptr<UsbDeviceHandle> Open(const UsbDeviceInfo& device) override;

private:
    std::shared_ptr<UsbLibusbContext> context;
};
