/*
 * Queues the responder's answers with the time they become readable, so a write returns at once
 * and the drive's delay is felt by the read. One mutex guards the queue, flags and counts; one
 * condition variable wakes both a waiting read and a waiting Close. Transfers are counted in and
 * out so that Close can outwait them.
 */
#include "sim/UsbSimulatedDevice.h"

#include <algorithm>
#include <cstring>

UsbSimulatedDevice::UsbSimulatedDevice(SimulatedDrive& drive, bool refuseConfiguration,
                                       std::shared_ptr<std::atomic<int>> writeCounter)
    : drive(drive),
      responder(drive),
      refuseConfiguration(refuseConfiguration),
      writeCounter(std::move(writeCounter)) {}

UsbSimulatedDevice::~UsbSimulatedDevice() {
    Close();
}

int UsbSimulatedDevice::SetConfiguration(int value) {
    std::lock_guard guard(lock);
    if (closed) return kNoDevice;
    if (refuseConfiguration) return kFailed;
    configuration = value;
    return 0;
}

int UsbSimulatedDevice::ClaimInterface(int interfaceNumber) {
    std::lock_guard guard(lock);
    if (closed) return kNoDevice;
    claimedInterface = interfaceNumber;
    return 0;
}

int UsbSimulatedDevice::BulkTransfer(uint8_t endpoint, uint8_t* buffer, int size, int timeoutMs) {
    {
        std::lock_guard guard(lock);
        if (closed) return kNoDevice;
        // Counted under the same lock as the closed check, so no transfer slips in once Close has
        // set the flag.
        ++inFlight;
    }
    int result = kFailed;
    if (endpoint == kEndpointOut) {
        result = Write(buffer, size);
    } else if (endpoint == kEndpointIn) {
        result = Read(buffer, size, timeoutMs);
    }
    {
        std::lock_guard guard(lock);
        --inFlight;
    }
    changed.notify_all();
    return result;
}

int UsbSimulatedDevice::Write(const uint8_t* buffer, int size) {
    UsbFrame::Frame answer{};
    const bool answered = responder.Answer(buffer, size, answer);
    const uint8_t* rtu = nullptr;
    int rtuLength = 0;
    // The station is the first byte of the unwrapped request; 0 stands in when there is no answer,
    // whose delay is then unused.
    const int station = answered && UsbFrame::Unwrap(buffer, size, rtu, rtuLength) ? rtu[0] : 0;
    const auto delay = std::chrono::milliseconds(drive.Faults().DelayMsFor(station));
    std::lock_guard guard(lock);
    ++framesWritten;
    if (writeCounter) ++*writeCounter;
    if (answered) answers.push_back({answer, Clock::now() + delay});
    changed.notify_all();
    return size;
}

int UsbSimulatedDevice::Read(uint8_t* buffer, int size, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock guard(lock);
    for (;;) {
        if (closed) return kCancelled;
        const auto now = Clock::now();
        // Just the front is examined: an answer with a shorter delay still waits behind an earlier
        // one.
        if (!answers.empty() && answers.front().readyAt <= now) break;
        if (now >= deadline) return kTimedOut;
        // With 100 ms left and the front answer due in 30 ms, it sleeps 30 ms; a new answer or
        // Close wakes it sooner.
        const auto wakeAt = answers.empty() ? deadline : std::min(deadline, answers.front().readyAt);
        changed.wait_until(guard, wakeAt);
    }
    const int n = std::min(size, static_cast<int>(UsbFrame::kSize));
    std::memcpy(buffer, answers.front().frame.data(), static_cast<size_t>(n));
    // The whole answer goes, even if a smaller buffer took just its start.
    answers.pop_front();
    return n;
}

void UsbSimulatedDevice::Close() {
    std::unique_lock guard(lock);
    closed = true;
    answers.clear();
    changed.notify_all();
    // Waiting releases the lock, which the transfers need to count themselves out.
    changed.wait(guard, [this] { return inFlight == 0; });
}

int UsbSimulatedDevice::FramesWritten() const {
    std::lock_guard guard(lock);
    return framesWritten;
}

int UsbSimulatedDevice::Configuration() const {
    std::lock_guard guard(lock);
    return configuration;
}

int UsbSimulatedDevice::ClaimedInterface() const {
    std::lock_guard guard(lock);
    return claimedInterface;
}
