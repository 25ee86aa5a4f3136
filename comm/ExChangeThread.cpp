#include "comm/ExChangeThread.h"

ExChangeThread::ExChangeThread(std::shared_ptr<RecordQueue> replies, std::shared_ptr<RecordQueue> requests,
                               std::shared_ptr<RecordQueue> commands)
    : replyQueue(std::move(replies)), requestQueue(std::move(requests)), commandQueue(std::move(commands)) {
    replyQueue->WakeOnPut(WakeTarget());
    requestQueue->WakeOnPut(WakeTarget());
    if (commandQueue) commandQueue->WakeOnPut(WakeTarget());
}

ExChangeThread::~ExChangeThread() {
    Quit();
    Stop();
    replyQueue->WakeOnPut(nullptr);
    requestQueue->WakeOnPut(nullptr);
    if (commandQueue) commandQueue->WakeOnPut(nullptr);
}

void ExChangeThread::ResetQueues() {
    replyQueue->Reset();
    requestQueue->Reset();
}

bool ExChangeThread::RunCycle() {
    const uint32_t self = GetThreadId();
    bool moved = false;
    MessageRecord a{};
    if (replyQueue->Get(a)) {
        Deliver(ThreadObserver::kServiceName, a, self);
        moved = true;
    }
    MessageRecord b{};
    if (commandQueue && commandQueue->Get(b)) {
        Deliver(ThreadObserver::kLinkName, b, self);
        moved = true;
    }
    b = MessageRecord{};
    if (requestQueue->Get(b)) {
        Deliver(ThreadObserver::kLinkName, b, self);
        moved = true;
    }
    return moved;
}

void ExChangeThread::Run() {
    while (!quit) {
        // A cycle that moved a record may have left more behind; only an empty cycle waits. Every queue
        // it serves wakes it, so nothing but a record or quit ends the wait early.
        if (!RunCycle()) WaitForWork();
    }
}
