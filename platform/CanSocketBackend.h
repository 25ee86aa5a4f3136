#pragma once

#include <atomic>
#include <string>

#include "platform/CanBackend.h"
#include "platform/CanWakeup.h"

// A SocketCAN interface (can0 by default). The bit rate is set through the kernel's netlink interface
// when the process may do so; otherwise the interface keeps its own rate and the notice says which.
class CanSocketBackend : public CanBackend {
public:
    explicit CanSocketBackend(std::string interfaceName);
    ~CanSocketBackend() override;

    bool Open(std::string& error) override;
    bool Configure(const CanChannelSetup& setup, std::string& notice, std::string& error) override;
    bool Start(std::string& error) override;
    int Transmit(const CanFrame* frames, int count) override;
    int Receive(CanFrame* frames, int maxFrames, int waitMs) override;
    uint32_t TakeErrors() override;
    void Interrupt() override;

private:
    bool InterfaceUp() const;

    std::string interfaceName;
    int interfaceIndex = 0;
    int socketFd = -1;
    CanWakeup wakeup;
    std::atomic<uint32_t> errors{0};
};
