#pragma once

#include <cstdint>
#include <functional>

#include "comm/WorkerThread.h"

class LinkState;
struct MessageRecord;
class StationPresence;

// Keeps the station icons informed about which drives answer: every reply the exchange thread hands
// out while the mode word is 5 (normal operation) marks the icons of the answering station online,
// whoever asked. A failed exchange names no station and marks nothing. Replies that arrive in other
// modes are taken and dropped: none is kept to mark a station later, when it would no longer be news.
class NetLayerThread : public WorkerThread {
public:
    // Told on the worker thread of every reply taken in normal operation, after its station was marked
    // (it may only post): the bus view's sweep learns from it that its check has ended.
    using ReplyHook = std::function<void(const MessageRecord& reply)>;

    static constexpr int kInboxCapacity = 32;
    static constexpr int32_t kNormalMode = 5;

    NetLayerThread(LinkState& modeWord, StationPresence& presence);
    ~NetLayerThread() override;

    const char* GetName() const override { return kServiceName; }

    // Set before the worker starts.
    void SetReplyHook(ReplyHook hook) { replyHook = std::move(hook); }

    // One pass of the worker loop (what Run repeats); true when a reply was taken.
    bool RunCycle();

protected:
    void Run() override;

private:
    LinkState& modeWord;
    StationPresence& presence;
    ReplyHook replyHook;
};
