#include "layers/ReplyCollector.h"

ReplyCollector::ReplyCollector() {
    inbox.WakeOnPut(arrival);
}

int ReplyCollector::OnMessage(uint32_t, ThreadMessage* message) {
    if (message == nullptr) return 0;
    if (const MessageRecord* record = message->DeliveredRecord()) inbox.Put(*record);
    return 0;
}
