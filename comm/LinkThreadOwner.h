#pragma once

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "comm/CommContext.h"
#include "comm/LinkThread.h"

// The part every link device shares: creating, attaching and starting the link thread with the context's
// timeout and resend count, and ending it under the monitor lock so that IsBusy never reads a thread
// being destroyed.
class LinkThreadOwner {
public:
    explicit LinkThreadOwner(CommContext& context) : context(context) {}
    ~LinkThreadOwner() { End(); }

    // Takes ownership of a newly built link thread, configures, attaches and starts it.
    void Begin(std::unique_ptr<LinkThread> thread) {
        thread->SetTimeout(context.communicationTimeout);
        thread->SetResendCount(context.resendCount);
        if (context.exchangeThread) context.exchangeThread->Attach(thread.get());
        thread->Start();
        std::lock_guard guard(context.monitorLock);
        link = thread.release();
    }

    // Tells the link thread to quit, stops and destroys it. A thread that does not end in time is left
    // running with its object kept alive rather than freed under it.
    void End() {
        std::lock_guard guard(context.monitorLock);
        LinkThread* thread = link.exchange(nullptr);
        if (thread == nullptr) return;
        ThreadMessage quit{nullptr, 0, ThreadMessage::kQuit};
        thread->OnMessage(0, &quit);
        if (thread->Finish()) {
            delete thread;
        } else {
            std::fprintf(stderr, "drivedesk: link thread kept alive after a timed-out stop\n");
        }
    }

    LinkThread* Get() const { return link.load(); }
    CommContext& Context() const { return context; }

    // Under the monitor lock, which End holds while it destroys the thread.
    bool IsBusy() const {
        std::lock_guard guard(context.monitorLock);
        LinkThread* thread = link.load();
        return thread == nullptr || thread->Inbox().HasData();
    }

    void SetTimeout(int ms) {
        context.communicationTimeout = ms;
        if (LinkThread* thread = link.load()) thread->SetTimeout(ms);
    }
    void SetResendCount(int n) {
        context.resendCount = n;
        if (LinkThread* thread = link.load()) thread->SetResendCount(n);
    }

private:
    CommContext& context;
    std::atomic<LinkThread*> link{nullptr};
};
