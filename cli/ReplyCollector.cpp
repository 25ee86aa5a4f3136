/*
 * Copies delivered records into the inbox for a waiting reader; messages of another type or
 * length, or without a record, are ignored.
 */
#include "cli/ReplyCollector.h"

ReplyCollector::ReplyCollector() {
    inbox.WakeOnPut(arrival);
}

int ReplyCollector::OnMessage(uint32_t, ThreadMessage* message) {
    if (message != nullptr && message->type == ThreadMessage::kDeliver &&
        message->length == sizeof(MessageRecord) && message->record != nullptr) {
        inbox.Put(*static_cast<const MessageRecord*>(message->record));
    }
    return 0;
}
