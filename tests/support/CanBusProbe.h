#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "platform/CanVirtualBus.h"
#include "tests/support/TestObservers.h"

// A test's own node on the in-process CAN bus: it hears every rate and can put frames on the bus.
class CanBusProbe {
public:
    CanBusProbe() : node(CanVirtualBus::Instance().Attach()) { node->SetActive(true); }

    void Send(const CanFrame& frame) { node->Send(frame); }

    // The next frame seen on the bus, or false when none came within limitMs.
    bool NextFrame(CanFrame& frame, int limitMs = kEffectWaitMs) {
        return node->Receive(&frame, 1, limitMs) == 1;
    }

    // Every frame seen until the bus stayed quiet for quietMs.
    std::vector<CanFrame> FramesUntilQuiet(int quietMs) {
        std::vector<CanFrame> frames;
        CanFrame frame;
        while (node->Receive(&frame, 1, quietMs) == 1) frames.push_back(frame);
        return frames;
    }

private:
    std::unique_ptr<CanVirtualBus::Node> node;
};

inline CanFrame ReplyFrame(uint32_t identifier, std::vector<uint8_t> data) {
    CanFrame frame{};
    frame.identifier = identifier;
    frame.extendedFlag = 1;
    frame.dataLength = static_cast<uint8_t>(data.size());
    for (size_t i = 0; i < data.size() && i < 8; ++i) frame.data[i] = data[i];
    return frame;
}
