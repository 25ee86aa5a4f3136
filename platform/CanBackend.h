#pragma once

#include <cstdint>
#include <string>

#include "platform/CanFrame.h"

// How a channel is to run, in the terms every back-end understands.
struct CanChannelSetup {
    uint32_t bitsPerSecond = 0;
    bool hasTimingBytes = false;  // timing0/1 are the adapter's own SJA1000 values
    uint8_t timing0 = 0;
    uint8_t timing1 = 0;
    bool listenOnly = false;
};

// One way of reaching a CAN bus (a SocketCAN interface, a serial-line adapter, the in-process bus).
// Transmit and Receive come from the link thread; Interrupt may come from any thread while a Receive
// is blocked, and makes it and every later call return at once.
class CanBackend {
public:
    virtual ~CanBackend() = default;

    virtual bool Open(std::string& error) = 0;
    // notice tells what rate the bus really runs at when it differs from the wish.
    virtual bool Configure(const CanChannelSetup& setup, std::string& notice, std::string& error) = 0;
    virtual bool Start(std::string& error) = 0;
    // Number of frames handed on.
    virtual int Transmit(const CanFrame* frames, int count) = 0;
    // Waits up to waitMs for at least one frame; returns how many were stored (0 on timeout).
    virtual int Receive(CanFrame* frames, int maxFrames, int waitMs) = 0;
    // Error bits (CanErrorInfo::k...) seen since the last call.
    virtual uint32_t TakeErrors() = 0;
    virtual void Interrupt() = 0;
};
