#pragma once

#include <atomic>
#include <memory>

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

    virtual bool Open() = 0;
    virtual bool Close() = 0;
    bool IsOpen() const { return isOpen->load(); }
    // Stores the value in the owner's link timing and, while open, in the link thread.
    void SetTimeout(int ms) { owner.SetTimeout(ms); }
    void SetResendCount(int n) { owner.SetResendCount(n); }
    // True when there is no link thread or its inbox still holds requests.
    bool IsBusy() const { return owner.IsBusy(); }
    LinkThread* GetLink() const { return owner.Get(); }
    // Where the next link thread reports the messages it must show the user.
    void SetErrorSink(LinkErrorSink sink) { owner.SetErrorSink(std::move(sink)); }

protected:
    LinkThreadOwner owner;
    // Shared with the link thread, which may outlive the device after a timed-out stop.
    const std::shared_ptr<std::atomic<bool>> isOpen = std::make_shared<std::atomic<bool>>(false);
};
