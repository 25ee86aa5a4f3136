#include "comm/LinkThread.h"

LinkThread::LinkThread(RecordQueue& replyQueue, ThreadReporter* reporter)
    : replyQueue(replyQueue), reporter(reporter) {}

LinkThread::~LinkThread() { Finish(); }

int LinkThread::OnMessage(uint32_t, ThreadMessage* message) {
    if (message == nullptr) return 0;
    if (message->type == ThreadMessage::kDeliver && message->length == sizeof(MessageRecord) &&
        message->record != nullptr) {
        inbox.Put(*static_cast<const MessageRecord*>(message->record));
    } else if (message->type == ThreadMessage::kQuit) {
        quit = true;
    }
    return 0;
}

bool LinkThread::Finish() {
    if (finished) return true;
    finished = true;
    if (reporter != nullptr) reporter->Detach(this);
    quit = true;
    const bool ended = Stop() == 0;
    inbox.Reset();
    transferState = TransferState::Idle;
    return ended;
}
