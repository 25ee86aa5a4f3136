#pragma once

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "comm/ExChangeThread.h"
#include "comm/LinkErrorSink.h"
#include "comm/LinkThread.h"
#include "comm/LinkTiming.h"
#include "comm/RecordQueue.h"
#include "comm/LineIntegrity.h"
#include "comm/TrafficTap.h"

// What a link device is given by the owner of the links. The reply queue and the exchange thread are
// seen through the owner's own slots, because they exist only once the exchange has started; a device
// refuses to open before that.
struct LinkWiring {
    const std::shared_ptr<RecordQueue>& replyQueue;
    const std::unique_ptr<ExChangeThread>& exchangeThread;
    LinkTiming& timing;
    // Held while the link thread is destroyed and while IsBusy looks at it.
    std::recursive_mutex& monitorLock;
    LinkErrorSink errorSink;
    // Where every link thread records its frames; none records nothing.
    std::shared_ptr<TrafficTap> traffic = nullptr;
    // Where every link thread counts what spoiled its exchanges; none counts nothing.
    std::shared_ptr<LineIntegrity> integrity = nullptr;
};

// The part every link device shares: creating, attaching and starting the link thread with the owner's
// timeout and resend count, and ending it under the monitor lock so that IsBusy never reads a thread
// being destroyed.
class LinkThreadOwner {
public:
    explicit LinkThreadOwner(LinkWiring wiring) : wiring(std::move(wiring)) {}
    ~LinkThreadOwner() { End(); }

    // False until the owner has created the reply queue.
    bool CanBegin() const { return wiring.replyQueue != nullptr; }
    const std::shared_ptr<RecordQueue>& ReplyQueue() const { return wiring.replyQueue; }
    ExChangeThread* Exchange() const { return wiring.exchangeThread.get(); }
    const LinkErrorSink& ErrorSink() const { return wiring.errorSink; }
    // Takes effect for the next link thread.
    void SetErrorSink(LinkErrorSink sink) { wiring.errorSink = std::move(sink); }

    // Takes ownership of a newly built link thread, configures, attaches and starts it.
    void Begin(std::unique_ptr<LinkThread> thread) {
        thread->SetTimeout(wiring.timing.communicationTimeout);
        thread->SetResendCount(wiring.timing.resendCount);
        thread->SetTrafficTap(wiring.traffic);
        thread->SetLineIntegrity(wiring.integrity);
        if (wiring.exchangeThread) wiring.exchangeThread->Attach(thread.get());
        thread->Start();
        std::lock_guard guard(wiring.monitorLock);
        link = thread.release();
    }

    // Tells the link thread to quit, stops and destroys it. A thread that does not end in time is left
    // running with its object kept alive rather than freed under it.
    void End() {
        std::lock_guard guard(wiring.monitorLock);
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

    // Under the monitor lock, which End holds while it destroys the thread.
    bool IsBusy() const {
        std::lock_guard guard(wiring.monitorLock);
        LinkThread* thread = link.load();
        return thread == nullptr || thread->Inbox().HasData();
    }

    void SetTimeout(int ms) {
        wiring.timing.communicationTimeout = ms;
        if (LinkThread* thread = link.load()) thread->SetTimeout(ms);
    }
    void SetResendCount(int n) {
        wiring.timing.resendCount = n;
        if (LinkThread* thread = link.load()) thread->SetResendCount(n);
    }

private:
    LinkWiring wiring;
    std::atomic<LinkThread*> link{nullptr};
};
