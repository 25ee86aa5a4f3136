/*
 * Finds the drive on the USB bus, claims it and runs a USBThread on it until Close. Open sets the
 * open flag and starts the thread only once the interface is claimed. The flag and the handle are
 * shared with that thread, so Close cancels the transfer and ends the thread before it lets go of
 * either.
 */
#include "comm/UsbLink.h"

#include <cstdio>
#include <string>

#include "comm/USBThread.h"
#include "platform/UsbBus.h"

UsbLink::UsbLink(LinkWiring wiring) : LinkDevice(std::move(wiring)) {}

UsbLink::~UsbLink() {
    Close();
}

bool UsbLink::Open() {
    if (std::string problem = BeginProblem(); !problem.empty()) return Refused(std::move(problem));
    std::shared_ptr<UsbBus> bus = CurrentUsbBus();
    bool found = false;
    for (const UsbDeviceInfo& device : bus->Devices()) {
        if (device.vendorId != kVendorId || device.productId != kProductId) continue;
        found = true;
        handle = bus->Open(device);
        break;  // only the first drive met is tried
    }
    if (!found) return Refused("no such device on any USB bus");
    if (!handle) return Refused("the device was found but cannot be opened");
    const int configured = handle->SetConfiguration(kConfiguration);
    // After a failed configuration claimed stays 0, and the refusal text below names the step that
    // failed.
    const int claimed = configured < 0 ? 0 : handle->ClaimInterface(kInterface);
    if (configured < 0 || claimed < 0) {
        handle->Close();
        handle.reset();
        return Refused(configured < 0 ? "cannot select configuration " + std::to_string(kConfiguration) + " (" +
                                            std::to_string(configured) + ")"
                                      : "cannot claim interface " + std::to_string(kInterface) + " (" +
                                            std::to_string(claimed) + ")");
    }
    openFailure.clear();
    *isOpen = true;
    // The flag is already true here, because the thread's transmit and receive return kLinkNotOpen
    // while it is false.
    owner.Begin(
        std::make_unique<USBThread>(owner.ReplyQueue(), owner.Exchange(), owner.ErrorSink(), isOpen, handle));
    return true;
}

std::string UsbLink::Endpoint() const {
    char identity[16];
    std::snprintf(identity, sizeof identity, "%04x:%04x", kVendorId, kProductId);
    return std::string("USB ") + identity;
}

bool UsbLink::Close() {
    // A link that is not open returns false and changes nothing, so the destructor can call this
    // after an earlier Close.
    if (!*isOpen || !handle) return false;
    handle->Close();  // a transfer under way ends now; the thread then sees its quit flag
    owner.End();
    handle.reset();
    *isOpen = false;
    return true;
}
