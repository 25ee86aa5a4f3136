#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/UsbDeviceHandle.h"
#include "sim/UsbDriveResponder.h"

// An opened simulated drive behind the USB seam: a frame written to the OUT endpoint is answered on the
// IN endpoint after the drive's delay. Close ends a read under way at once and refuses later transfers.
class UsbSimulatedDevice : public UsbDeviceHandle {
public:
    static constexpr uint8_t kEndpointOut = 0x02;
    static constexpr uint8_t kEndpointIn = 0x81;

    // writeCounter, when given, counts the frames written (shared by the devices of one bus).
    explicit UsbSimulatedDevice(SimulatedDrive& drive, bool refuseConfiguration = false,
                                std::shared_ptr<std::atomic<int>> writeCounter = nullptr);
    ~UsbSimulatedDevice() override;

    int SetConfiguration(int configuration) override;
    int ClaimInterface(int interfaceNumber) override;
    int BulkTransfer(uint8_t endpoint, uint8_t* buffer, int size, int timeoutMs) override;
    void Close() override;

    int FramesWritten() const;
    int Configuration() const;
    int ClaimedInterface() const;

private:
    using Clock = std::chrono::steady_clock;
    struct PendingAnswer {
        UsbFrame::Frame frame;
        Clock::time_point readyAt;
    };
    int Write(const uint8_t* buffer, int size);
    int Read(uint8_t* buffer, int size, int timeoutMs);

    SimulatedDrive& drive;
    UsbDriveResponder responder;
    const bool refuseConfiguration;
    std::shared_ptr<std::atomic<int>> writeCounter;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<PendingAnswer> answers;
    bool closed = false;
    int inFlight = 0;
    int framesWritten = 0;
    int configuration = 0;
    int claimedInterface = -1;
};
