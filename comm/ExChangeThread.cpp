#include "comm/ExChangeThread.h"

#include "comm/CommContext.h"

ExChangeThread::ExChangeThread(CommContext& context)
    : context(context), replyQueue(*context.replyQueue), requestQueue(*context.requestQueue) {
    replyQueue.WakeOnPut(WakeTarget());
    requestQueue.WakeOnPut(WakeTarget());
    if (context.commandQueue) context.commandQueue->WakeOnPut(WakeTarget());
}

ExChangeThread::~ExChangeThread() {
    Quit();
    Stop();
    replyQueue.WakeOnPut(nullptr);
    requestQueue.WakeOnPut(nullptr);
    if (context.commandQueue) context.commandQueue->WakeOnPut(nullptr);
}

void ExChangeThread::ResetQueues() {
    replyQueue.Reset();
    requestQueue.Reset();
}

bool ExChangeThread::RunCycle() {
    const uint32_t self = GetThreadId();
    bool moved = false;
    MessageRecord a{};
    if (replyQueue.Get(a)) {
        Deliver(ThreadObserver::kServiceName, a, self);
        moved = true;
    }
    MessageRecord b{};
    if (context.commandQueue && context.commandQueue->Get(b)) {
        Deliver(ThreadObserver::kLinkName, b, self);
        moved = true;
    }
    b = MessageRecord{};
    if (requestQueue.Get(b)) {
        Deliver(ThreadObserver::kLinkName, b, self);
        moved = true;
    }
    return moved;
}

void ExChangeThread::Run() {
    while (!quit) {
        // A cycle that moved a record may have left more behind; only an empty cycle waits.
        if (!RunCycle()) WaitCycle();
    }
}
