/*
 * Keeps the plugged devices in a list that only grows, guarded by one mutex. An index into it is
 * what PlugIn returns, what Devices reports as position and what Open looks up again. Opened
 * devices share the bus's write counter.
 */
#include "sim/UsbSimulatedBus.h"

#include "sim/UsbSimulatedDevice.h"

size_t UsbSimulatedBus::PlugIn(const Plug& plug) {
    std::lock_guard guard(lock);
    plugs.push_back(plug);
    return plugs.size() - 1;
}

std::vector<UsbDeviceInfo> UsbSimulatedBus::Devices() {
    std::lock_guard guard(lock);
    std::vector<UsbDeviceInfo> devices;
    for (size_t i = 0; i < plugs.size(); ++i) {
        UsbDeviceInfo info;
        info.vendorId = plugs[i].vendorId;
        info.productId = plugs[i].productId;
        info.busNumber = 1;
        // Addresses count from 1 but positions from 0.
        info.address = static_cast<uint8_t>(i + 1);
        info.position = i;
        devices.push_back(info);
    }
    return devices;
}

std::unique_ptr<UsbDeviceHandle> UsbSimulatedBus::Open(const UsbDeviceInfo& device) {
    std::lock_guard guard(lock);
    // A refused open leaves no entry in the opened list.
    if (device.position >= plugs.size() || plugs[device.position].drive == nullptr) return nullptr;
    opened.push_back(device.position);
    const Plug& plug = plugs[device.position];
    return std::make_unique<UsbSimulatedDevice>(*plug.drive, plug.refuseConfiguration, framesWritten);
}

std::vector<size_t> UsbSimulatedBus::OpenedPositions() const {
    std::lock_guard guard(lock);
    return opened;
}
