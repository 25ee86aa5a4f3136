#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "comm/LinkThreadOwner.h"

class LinkThread;

// One of the three links (serial, CAN, USB): holds the link's settings, opens and closes the driver and
// owns the link thread while the link is open. What the three share lives here; each brings its driver.
class LinkDevice {
public:
    explicit LinkDevice(LinkWiring wiring) : owner(std::move(wiring)) {}
    virtual ~LinkDevice() = default;
    LinkDevice(const LinkDevice&) = delete;
    LinkDevice& operator=(const LinkDevice&) = delete;

    // False leaves the device closed, with OpenFailure saying why.
    [[nodiscard]] virtual bool Open() = 0;
    virtual bool Close() = 0;
    bool IsOpen() const { return isOpen->load(); }
    // What Open opens, as the user knows it: "COM3 (/dev/ttyUSB0)", the CAN adapter and its back-end.
    virtual std::string Endpoint() const = 0;
    // Why the last Open failed, as the driver or the system said it; empty after one that succeeded.
    const std::string& OpenFailure() const { return openFailure; }
    // What the driver said beyond success on the last Open that succeeded (the CAN bus runs at another
    // bit rate than the one asked for); empty when it said nothing.
    const std::string& OpenNotice() const { return openNotice; }
    // Stores the value in the owner's link timing and, while open, in the link thread.
    void SetTimeout(int ms) { owner.SetTimeout(ms); }
    void SetResendCount(int n) { owner.SetResendCount(n); }
    // True when there is no link thread or its inbox still holds requests.
    bool IsBusy() const { return owner.IsBusy(); }
    LinkThread* GetLink() const { return owner.Get(); }
    // Where the next link thread reports the messages it must show the user.
    void SetErrorSink(LinkErrorSink sink) { owner.SetErrorSink(std::move(sink)); }

protected:
    // Keeps the reason of a failed Open and returns false, so an Open ends with "return Refused(...)".
    bool Refused(std::string reason) {
        openFailure = std::move(reason);
        openNotice.clear();
        return false;
    }
    // Why an Open cannot begin at all, or empty when it can.
    std::string BeginProblem() const {
        if (isOpen->load()) return "the link is already open";
        if (!owner.CanBegin()) return "the link has no reply queue yet";
        return {};
    }

    LinkThreadOwner owner;
    std::string openFailure;
    std::string openNotice;
    // Shared with the link thread, which may outlive the device after a timed-out stop.
    const std::shared_ptr<std::atomic<bool>> isOpen = std::make_shared<std::atomic<bool>>(false);
};
