#pragma once

class LinkThread;

// One of the three links (serial, CAN, USB): holds the link's settings, opens and closes the driver and
// owns the link thread while the link is open.
class LinkDevice {
public:
    virtual ~LinkDevice() = default;

    virtual bool Open() = 0;
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    // Stores the value in the context and, while open, in the link thread.
    virtual void SetTimeout(int ms) = 0;
    virtual void SetResendCount(int n) = 0;
    // True when there is no link thread or its inbox still holds requests. Callers on a worker thread
    // hold the context's monitor lock, which Close also holds while it destroys the link thread.
    virtual bool IsBusy() const = 0;
    virtual LinkThread* GetLink() const = 0;
};
