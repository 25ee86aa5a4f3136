/*
 * Lists and opens USB devices through libusb and runs bulk transfers that another thread can cut
 * short. Open finds a listed device again by bus number and address and wraps it in a handle that
 * shares the library context. BulkTransfer submits a transfer and handles libusb events on the
 * calling thread until its completion flag is set. Close cancels the pending transfer and waits
 * for inFlight to reach 0 before it closes the device. The handle's lock guards this shared state
 * but is not held while events are handled, so Close can get in.
 */
#include "platform/UsbLibusbBus.h"

#include <libusb.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

// The library context; handles keep it alive until they are gone.
struct UsbLibusbContext {
    libusb_context* context = nullptr;
    UsbLibusbContext() {
        // After a failed start the context stays null: Devices then returns an empty list and Open
        // returns nullptr.
        if (libusb_init(&context) != 0) context = nullptr;
    }
    ~UsbLibusbContext() {
        if (context != nullptr) libusb_exit(context);
    }
};

namespace {

class LibusbDeviceHandle : public UsbDeviceHandle {
public:
    LibusbDeviceHandle(std::shared_ptr<UsbLibusbContext> context, libusb_device_handle* handle)
        : context(std::move(context)), handle(handle) {}
    // The destructor body runs before the members are destroyed, so the device is closed while the
    // context still exists, as libusb requires.
    ~LibusbDeviceHandle() override { Close(); }

    int SetConfiguration(int configuration) override {
        std::lock_guard guard(lock);
        if (handle == nullptr) return kNoDevice;
        return libusb_set_configuration(handle, configuration) == 0 ? 0 : kFailed;
    }

    int ClaimInterface(int interfaceNumber) override {
        std::lock_guard guard(lock);
        if (handle == nullptr) return kNoDevice;
        if (libusb_claim_interface(handle, interfaceNumber) != 0) return kFailed;
        // Kept for Close to release; -1 means nothing was claimed.
        claimedInterface = interfaceNumber;
        return 0;
    }

    int BulkTransfer(uint8_t endpoint, uint8_t* buffer, int size, int timeoutMs) override {
        libusb_transfer* transfer = libusb_alloc_transfer(0);
        if (transfer == nullptr) return kFailed;
        // The callback writes to this object on the stack, so the method must not return after a
        // successful submit until done is set.
        Completion completion;
        {
            // The check and the submit share one lock hold. Close therefore either finds the
            // transfer in pending and cancels it, or has set closing first and the transfer never
            // starts.
            std::lock_guard guard(lock);
            if (handle == nullptr || closing) {
                libusb_free_transfer(transfer);
                return kNoDevice;
            }
            // libusb takes 0 as no time limit, and negative values are turned into it; such a
            // transfer ends only by completing, failing or being cancelled.
            libusb_fill_bulk_transfer(transfer, handle, endpoint, buffer, size, &LibusbDeviceHandle::Finished,
                                      &completion, static_cast<unsigned>(timeoutMs < 0 ? 0 : timeoutMs));
            if (libusb_submit_transfer(transfer) != 0) {
                libusb_free_transfer(transfer);
                return kFailed;
            }
            pending = transfer;
            ++inFlight;
        }
        // The transfer's own timeout bounds this loop; Close cancels it to end it early.
        while (!completion.done.load()) {
            timeval tick{0, 100'000};
            int done = completion.done.load() ? 1 : 0;
            // done is a copy made before the call. If another thread handles the event and runs
            // the callback, the 100 ms tick brings this loop back to look at the flag itself.
            libusb_handle_events_timeout_completed(context->context, &tick, &done);
        }
        int result = kFailed;
        switch (transfer->status) {
            case LIBUSB_TRANSFER_COMPLETED:
                // A short packet also completes an IN transfer, so the count can be less than
                // size.
                result = transfer->actual_length;
                break;
            case LIBUSB_TRANSFER_TIMED_OUT:
                result = kTimedOut;
                break;
            case LIBUSB_TRANSFER_CANCELLED:
                result = kCancelled;
                break;
            case LIBUSB_TRANSFER_NO_DEVICE:
                result = kNoDevice;
                break;
            default:
                break;
        }
        {
            std::lock_guard guard(lock);
            // Cleared before the transfer is freed, so that Close cannot cancel freed memory.
            pending = nullptr;
            --inFlight;
        }
        idle.notify_all();
        libusb_free_transfer(transfer);
        return result;
    }

    void Close() override {
        std::unique_lock guard(lock);
        if (handle == nullptr) return;
        closing = true;
        // Cancelling is only a request: the transfer ends once its own thread has handled the
        // cancellation event. The wait below gives up the lock meanwhile, which that thread needs
        // to lower inFlight.
        if (pending != nullptr) libusb_cancel_transfer(pending);
        idle.wait(guard, [this] { return inFlight == 0; });
        if (claimedInterface >= 0) libusb_release_interface(handle, claimedInterface);
        libusb_close(handle);
        handle = nullptr;
    }

private:
    struct Completion {
        std::atomic<bool> done{false};
    };

    // Runs on whichever thread is handling libusb events, and touches only the atomic flag, so it
    // needs no lock.
    static void LIBUSB_CALL Finished(libusb_transfer* transfer) {
        static_cast<Completion*>(transfer->user_data)->done = true;
    }

    std::shared_ptr<UsbLibusbContext> context;
    std::mutex lock;
    std::condition_variable idle;
    libusb_device_handle* handle;
    libusb_transfer* pending = nullptr;
    int inFlight = 0;
    int claimedInterface = -1;
    bool closing = false;
};

}  // namespace

UsbLibusbBus::UsbLibusbBus() : context(std::make_shared<UsbLibusbContext>()) {}

UsbLibusbBus::~UsbLibusbBus() = default;

std::vector<UsbDeviceInfo> UsbLibusbBus::Devices() {
    std::vector<UsbDeviceInfo> devices;
    if (context->context == nullptr) return devices;
    libusb_device** list = nullptr;
    // On failure the count is negative, so the loop is skipped, and list stays null.
    const ssize_t count = libusb_get_device_list(context->context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0) continue;
        UsbDeviceInfo info;
        info.vendorId = descriptor.idVendor;
        info.productId = descriptor.idProduct;
        info.busNumber = libusb_get_bus_number(list[i]);
        info.address = libusb_get_device_address(list[i]);
        // Counts only devices whose descriptor could be read: if the second of three fails, the
        // third gets position 1.
        info.position = devices.size();
        devices.push_back(info);
    }
    if (list != nullptr) libusb_free_device_list(list, 1);
    return devices;
}

std::unique_ptr<UsbDeviceHandle> UsbLibusbBus::Open(const UsbDeviceInfo& device) {
    if (context->context == nullptr) return nullptr;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context->context, &list);
    libusb_device_handle* handle = nullptr;
    for (ssize_t i = 0; i < count; ++i) {
        // The device is looked up afresh because UsbDeviceInfo holds plain numbers and no libusb
        // reference. One unplugged since the walk is not found, which gives nullptr.
        if (libusb_get_bus_number(list[i]) == device.busNumber &&
            libusb_get_device_address(list[i]) == device.address) {
            if (libusb_open(list[i], &handle) != 0) handle = nullptr;
            break;
        }
    }
    // The list's references can be dropped here because an open handle holds its own reference to
    // the device.
    if (list != nullptr) libusb_free_device_list(list, 1);
    if (handle == nullptr) return nullptr;
    return std::make_unique<LibusbDeviceHandle>(context, handle);
}
