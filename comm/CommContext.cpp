#include "comm/CommContext.h"

#include "comm/RZM_485NetCard.h"

CommContext::CommContext() : serialCard(std::make_unique<RZM_485NetCard>(*this)) {}

CommContext::~CommContext() {
    StopLinks();
    exchangeThread.reset();
}

void CommContext::StartExchange() {
    if (!replyQueue) replyQueue = std::make_unique<RecordQueue>(kReplyQueueCapacity);
    if (!requestQueue) requestQueue = std::make_unique<RecordQueue>(kRequestQueueCapacity);
    if (!commandQueue) commandQueue = std::make_unique<RecordQueue>(kCommandQueueCapacity);
    if (!exchangeThread) {
        exchangeThread = std::make_unique<ExChangeThread>(*this);
        exchangeThread->Start();
    }
}

void CommContext::StopLinks() {
    if (serialCard) serialCard->Close();
    if (exchangeThread) {
        exchangeThread->Quit();
        exchangeThread->Stop();
    }
}

LinkDevice& CommContext::ActiveDevice() { return *serialCard; }
