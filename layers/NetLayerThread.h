#pragma once

#include <atomic>
#include <cstdint>

#include "comm/RecordQueue.h"
#include "comm/Thread.h"
#include "comm/ThreadObserver.h"

class LinkState;
class StationPresence;

// Keeps the station icons informed about which drives answer: every reply the exchange thread hands
// out while the mode word is 5 (normal operation) marks the icons of the answering station online,
// whoever asked. A failed exchange names no station and marks nothing. Replies that arrive in other
// modes are taken and dropped: none is kept to mark a station later, when it would no longer be news.
class NetLayerThread : public ThreadObserver, public Thread {
public:
    static constexpr int kInboxCapacity = 32;
    static constexpr int32_t kNormalMode = 5;

    NetLayerThread(LinkState& modeWord, StationPresence& presence);
    ~NetLayerThread() override;

    const char* GetName() const override { return kServiceName; }
    int OnMessage(uint32_t senderThreadId, ThreadMessage* message) override;
    // Tells the loop to end, then waits for it.
    int Stop() override;

    // One pass of the worker loop (what Run repeats); true when a reply was taken.
    bool RunCycle();
    RecordQueue& Inbox() { return inbox; }

protected:
    void Run() override;

private:
    LinkState& modeWord;
    StationPresence& presence;
    std::atomic<bool> quit{false};
    RecordQueue inbox{kInboxCapacity};
};
