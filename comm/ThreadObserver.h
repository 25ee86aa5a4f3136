#pragma once

#include <cstdint>

#include "comm/ThreadMessage.h"

// A worker that receives messages from the exchange thread. Routing uses only the name it reports:
// link threads are "CommThread", service layers are "ServerThread".
class ThreadObserver {
public:
    static constexpr const char* kLinkName = "CommThread";
    static constexpr const char* kServiceName = "ServerThread";

    virtual ~ThreadObserver() = default;
    virtual const char* GetName() const { return "ThreadObserver"; }
    // Runs on the sender's thread: touch only the inbox (which locks itself) and atomic flags.
    virtual int OnMessage(uint32_t senderThreadId, ThreadMessage* message) { return 0; }
};
