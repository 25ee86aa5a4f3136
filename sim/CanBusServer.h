#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/CanVirtualBus.h"
#include "sim/CanDriveResponder.h"

// A simulated drive on the in-process CAN bus, answering on its own thread from Start to Stop.
class CanBusServer {
public:
    // bitsPerSecond 0: the drive hears every rate; otherwise only an adapter at the same rate.
    CanBusServer(SimulatedDrive& drive, uint32_t bitsPerSecond = 0);
    ~CanBusServer();
    CanBusServer(const CanBusServer&) = delete;
    CanBusServer& operator=(const CanBusServer&) = delete;

    void Start();
    void Stop();
    int RequestsAnswered() const { return answered.load(); }

private:
    void Serve();

    SimulatedDrive& drive;
    CanDriveResponder responder;
    std::unique_ptr<CanVirtualBus::Node> node;
    std::thread serving;
    std::atomic<bool> stopRequested{false};
    std::atomic<int> answered{0};
};
