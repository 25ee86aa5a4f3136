#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/UsbBus.h"
#include "sim/SimulatedDrive.h"

class UsbSimulatedDevice;

// A USB bus of simulated devices, in the order they were plugged. A drive plugged here answers the
// drive's USB frames; any other device is only listed. It records which devices were opened, so tests can
// tell which of two matching drives a link chose.
class UsbSimulatedBus : public UsbBus {
public:
    struct Plug {
        uint16_t vendorId = 0x0804;
        uint16_t productId = 0x0201;
        SimulatedDrive* drive = nullptr;  // none: the device cannot be opened
        bool refuseConfiguration = false;
    };

    // Returns the device's place in the walk.
    size_t PlugIn(const Plug& plug);

    std::vector<UsbDeviceInfo> Devices() override;
    std::unique_ptr<UsbDeviceHandle> Open(const UsbDeviceInfo& device) override;

    // Places of the devices opened so far, in order.
    std::vector<size_t> OpenedPositions() const;
    // Frames written to any device of this bus so far.
    int FramesWritten() const { return framesWritten->load(); }

private:
    mutable std::mutex lock;
    std::vector<Plug> plugs;
    std::vector<size_t> opened;
    std::shared_ptr<std::atomic<int>> framesWritten = std::make_shared<std::atomic<int>>(0);
};
