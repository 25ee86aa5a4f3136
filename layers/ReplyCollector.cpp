#include "layers/ReplyCollector.h"

int ReplyCollector::OnMessage(uint32_t, ThreadMessage* message) {
    if (message == nullptr) return 0;
    if (const MessageRecord* record = message->DeliveredRecord()) inbox.Put(*record);
    return 0;
}
