/*
 * Holds the one USB bus the program shares, replaceable under a lock, and creates the libusb one
 * on demand when none is set.
 */
#include "platform/UsbBus.h"

#include <mutex>

#include "platform/UsbLibusbBus.h"

namespace {
std::mutex busLock;
std::shared_ptr<UsbBus>& Chosen() {
    static std::shared_ptr<UsbBus> bus;
    return bus;
}
}  // namespace

void SetUsbBus(std::shared_ptr<UsbBus> bus) {
    std::lock_guard guard(busLock);
    Chosen() = std::move(bus);
}

std::shared_ptr<UsbBus> CurrentUsbBus() {
    std::lock_guard guard(busLock);
    if (!Chosen()) Chosen() = std::make_shared<UsbLibusbBus>();
    return Chosen();
}
