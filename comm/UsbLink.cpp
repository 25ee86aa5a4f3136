#include "comm/UsbLink.h"

#include "comm/USBThread.h"
#include "platform/UsbBus.h"

UsbLink::UsbLink(LinkWiring wiring) : LinkDevice(std::move(wiring)) {}

UsbLink::~UsbLink() {
    Close();
}

bool UsbLink::Open() {
    if (*isOpen || !owner.CanBegin()) return false;
    std::shared_ptr<UsbBus> bus = CurrentUsbBus();
    for (const UsbDeviceInfo& device : bus->Devices()) {
        if (device.vendorId != kVendorId || device.productId != kProductId) continue;
        handle = bus->Open(device);
        break;  // only the first drive met is tried
    }
    if (!handle) return false;
    if (handle->SetConfiguration(kConfiguration) < 0 || handle->ClaimInterface(kInterface) < 0) {
        handle->Close();
        handle.reset();
        return false;
    }
    *isOpen = true;
    owner.Begin(
        std::make_unique<USBThread>(owner.ReplyQueue(), owner.Exchange(), owner.ErrorSink(), isOpen, handle));
    return true;
}

bool UsbLink::Close() {
    if (!*isOpen || !handle) return false;
    handle->Close();  // a transfer under way ends now; the thread then sees its quit flag
    owner.End();
    handle.reset();
    *isOpen = false;
    return true;
}
