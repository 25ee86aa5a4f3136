#include "comm/ExChangeThread.h"

#include "comm/CommContext.h"

ExChangeThread::ExChangeThread(CommContext& context)
    : context(context), replyQueue(*context.replyQueue), requestQueue(*context.requestQueue) {}

ExChangeThread::~ExChangeThread() {
    quit = true;
    Stop();
}

void ExChangeThread::ResetQueues() {
    replyQueue.Reset();
    requestQueue.Reset();
}

void ExChangeThread::RunCycle() {
    const uint32_t self = GetThreadId();
    MessageRecord a{};
    if (replyQueue.Get(a)) Deliver(ThreadObserver::kServiceName, a, self);

    MessageRecord b{};
    if (context.commandQueue && context.commandQueue->Get(b)) Deliver(ThreadObserver::kLinkName, b, self);
    b = MessageRecord{};
    if (requestQueue.Get(b)) Deliver(ThreadObserver::kLinkName, b, self);
}

void ExChangeThread::Run() {
    while (!quit) {
        RunCycle();
        SleepCycle();
    }
}
