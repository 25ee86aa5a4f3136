#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "comm/ThreadObserver.h"

// Holds whoever enters until the test opens it.
class Gate {
public:
    void Enter() {
        std::unique_lock guard(lock);
        entered = true;
        changed.notify_all();
        changed.wait(guard, [&] { return open; });
    }
    void Open() {
        std::lock_guard guard(lock);
        open = true;
        changed.notify_all();
    }
    bool Entered() {
        std::lock_guard guard(lock);
        return entered;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
};

// An observer of the exchange thread that hangs in its delivery until the gate opens.
class HangingObserver : public ThreadObserver {
public:
    explicit HangingObserver(std::shared_ptr<Gate> gate) : gate(std::move(gate)) {}
    const char* GetName() const override { return kServiceName; }
    int OnMessage(uint32_t, ThreadMessage* message) override {
        if (message != nullptr && message->DeliveredRecord() != nullptr) gate->Enter();
        return 0;
    }

private:
    std::shared_ptr<Gate> gate;
};
