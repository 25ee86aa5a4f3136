#pragma once

#include <atomic>

#include "comm/LinkThreadOwner.h"

struct CommContext;
class LinkThread;

// One of the three links (serial, CAN, USB): holds the link's settings, opens and closes the driver and
// owns the link thread while the link is open. What the three share lives here; each brings its driver.
class LinkDevice {
public:
    explicit LinkDevice(CommContext& context) : owner(context) {}
    virtual ~LinkDevice() = default;
    LinkDevice(const LinkDevice&) = delete;
    LinkDevice& operator=(const LinkDevice&) = delete;

    virtual bool Open() = 0;
    virtual bool Close() = 0;
    bool IsOpen() const { return isOpen.load(); }
    // Stores the value in the context and, while open, in the link thread.
    void SetTimeout(int ms) { owner.SetTimeout(ms); }
    void SetResendCount(int n) { owner.SetResendCount(n); }
    // True when there is no link thread or its inbox still holds requests. Callers on a worker thread
    // hold the context's monitor lock, which Close also holds while it destroys the link thread.
    bool IsBusy() const { return owner.IsBusy(); }
    LinkThread* GetLink() const { return owner.Get(); }

protected:
    LinkThreadOwner owner;
    std::atomic<bool> isOpen{false};
};
