#pragma once

#include <memory>

#include "platform/CanBackend.h"
#include "platform/CanVirtualBus.h"

// An adapter on the in-process bus: the simulator and the tests attach their own nodes to the same bus.
class CanVirtualBackend : public CanBackend {
public:
    bool Open(std::string& error) override;
    bool Configure(const CanChannelSetup& setup, std::string& notice, std::string& error) override;
    bool Start(std::string& error) override;
    int Transmit(const CanFrame* frames, int count) override;
    int Receive(CanFrame* frames, int maxFrames, int waitMs) override;
    uint32_t TakeErrors() override;
    void Interrupt() override;

private:
    std::unique_ptr<CanVirtualBus::Node> node;
};
