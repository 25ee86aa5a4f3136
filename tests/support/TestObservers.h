#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "comm/RecordQueue.h"
#include "comm/ThreadObserver.h"

// An observer with a chosen name that keeps what it is delivered.
class RecordingObserver : public ThreadObserver {
public:
    explicit RecordingObserver(std::string name, int capacity = 1000)
        : name(std::move(name)), inbox(capacity) {}
    const char* GetName() const override { return name.c_str(); }
    int OnMessage(uint32_t, ThreadMessage* message) override {
        if (const MessageRecord* record = message->DeliveredRecord()) inbox.Put(*record);
        return 0;
    }
    std::vector<uint32_t> TakeTags() {
        std::vector<uint32_t> tags;
        MessageRecord r;
        while (inbox.Get(r)) tags.push_back(r.tag);
        return tags;
    }
    RecordQueue& Inbox() { return inbox; }

private:
    std::string name;
    RecordQueue inbox;
};

// How long a test waits for an effect it expects. Generous, because a loaded machine may be slow to
// deliver it; a wait that succeeds returns as soon as the effect shows, so this costs only failures.
inline constexpr int kEffectWaitMs = 20000;

// Waits for a condition with a bounded deadline; true when it held in time.
inline bool WaitFor(const std::function<bool()>& condition, int limitMs = kEffectWaitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

inline MessageRecord Tagged(uint32_t tag) {
    MessageRecord r;
    r.tag = tag;
    return r;
}
