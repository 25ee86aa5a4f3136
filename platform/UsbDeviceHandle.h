#pragma once

#include <cstdint>

// An opened USB device. BulkTransfer runs asynchronously inside and waits for its own end, so that
// Close, from another thread, can cancel it: a link thread blocked in a long read returns promptly when
// its device is closed.
class UsbDeviceHandle {
public:
    static constexpr int kTimedOut = -1;
    static constexpr int kCancelled = -2;
    static constexpr int kFailed = -3;
    static constexpr int kNoDevice = -4;

    virtual ~UsbDeviceHandle() = default;

    // Zero or more on success, negative on failure.
    virtual int SetConfiguration(int configuration) = 0;
    virtual int ClaimInterface(int interfaceNumber) = 0;
    // One bulk transfer on endpoint (bit 7 set: IN, device to host), ended by timeoutMs or by Close.
    // Bytes transferred, or one of the negative codes above.
    virtual int BulkTransfer(uint8_t endpoint, uint8_t* buffer, int size, int timeoutMs) = 0;
    // Cancels the transfers under way and waits until they have returned, then lets the device go.
    // Every later transfer fails at once. Safe to call more than once.
    virtual void Close() = 0;
};
