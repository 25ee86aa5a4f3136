#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/UsbDeviceHandle.h"

// One device met in the bus walk.
struct UsbDeviceInfo {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint8_t busNumber = 0;
    uint8_t address = 0;
    size_t position = 0;  // place in the walk, first is 0
};

// Where USB devices come from: libusb on this machine, or a simulated bus in the tests and the
// simulator.
class UsbBus {
public:
    virtual ~UsbBus() = default;

    // Every device of every bus, in walk order.
    virtual std::vector<UsbDeviceInfo> Devices() = 0;
    // nullptr when the device cannot be opened.
    virtual std::unique_ptr<UsbDeviceHandle> Open(const UsbDeviceInfo& device) = 0;
};

// The bus the USB link opens its device on; nullptr restores the machine's own (libusb).
void SetUsbBus(std::shared_ptr<UsbBus> bus);
std::shared_ptr<UsbBus> CurrentUsbBus();
