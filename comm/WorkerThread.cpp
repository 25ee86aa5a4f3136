#include "comm/WorkerThread.h"

WorkerThread::WorkerThread(int inboxCapacity) : inbox(inboxCapacity) {
    inbox.WakeOnPut(WakeTarget());
}

WorkerThread::~WorkerThread() {
    WorkerThread::Stop();
}

int WorkerThread::OnMessage(uint32_t senderThreadId, ThreadMessage* message) {
    if (message == nullptr) return 0;
    switch (message->type) {
        case ThreadMessage::kDeliver:
            // A delivery of anything but one whole record is ignored.
            if (const MessageRecord* record = message->DeliveredRecord()) inbox.Put(*record);
            return 1;
        case ThreadMessage::kQuit:
            RequestQuit();
            return 1;
        default:
            return OnOwnMessage(senderThreadId, *message);
    }
}

int WorkerThread::OnOwnMessage(uint32_t, const ThreadMessage&) {
    return 0;
}

void WorkerThread::RequestQuit() {
    quit = true;
    Wake(WakeEvent::kQuit);
}

int WorkerThread::Stop() {
    // The body ends on its own quit flag; Thread::Stop only wakes it and waits.
    RequestQuit();
    return Thread::Stop();
}
