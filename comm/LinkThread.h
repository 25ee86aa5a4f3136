#pragma once

#include <atomic>

#include "comm/RecordQueue.h"
#include "comm/Thread.h"
#include "comm/ThreadObserver.h"
#include "comm/ThreadReporter.h"
#include "comm/TransferState.h"

// What the serial, CAN and USB link threads share: the inbox the exchange thread fills, the quit flag,
// the communication timeout and resend count, and the orderly end (detach, stop, discard the inbox).
class LinkThread : public ThreadObserver, public Thread {
public:
    static constexpr int kInboxCapacity = 1000;
    static constexpr int kMinTimeoutMs = 50;

    LinkThread(RecordQueue& replyQueue, ThreadReporter* reporter);
    ~LinkThread() override;

    const char* GetName() const override { return kLinkName; }
    int OnMessage(uint32_t senderThreadId, ThreadMessage* message) override;

    void SetTimeout(int ms) { timeoutMs = ms <= kMinTimeoutMs ? kMinTimeoutMs : ms; }
    void SetResendCount(int n) { resendCount = n < 1 ? 1 : n; }
    int GetTimeout() const { return timeoutMs; }
    int GetResendCount() const { return resendCount; }

    RecordQueue& Inbox() { return inbox; }
    bool HasExited() const { return exited.load(); }
    void RequestQuit() { quit = true; }

    // Detaches from the reporter (no delivery is under way once this returns), stops the thread and
    // discards what is left in the inbox. The most derived class calls it first thing in its destructor.
    // Returns false when the thread did not end in time.
    bool Finish();

protected:
    bool QuitRequested() const { return quit.load(); }
    void MarkExited() { exited = true; }
    void PostReply(const MessageRecord& reply) { replyQueue.Put(reply); }

    TransferState transferState = TransferState::Idle;

private:
    RecordQueue& replyQueue;
    ThreadReporter* reporter;
    RecordQueue inbox{kInboxCapacity};
    std::atomic<bool> quit{false};
    std::atomic<bool> exited{false};
    std::atomic<int> timeoutMs{100};
    std::atomic<int> resendCount{1};
    bool finished = false;
};
