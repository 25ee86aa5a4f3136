#include "comm/CommContext.h"

#include "comm/RZM_485NetCard.h"
#include "comm/RZM_CanlinkCard.h"
#include "comm/UsbLink.h"

CommContext::CommContext()
    : serialCard(std::make_unique<RZM_485NetCard>(*this)),
      canCard(std::make_unique<RZM_CanlinkCard>(*this)),
      usbLink(std::make_unique<UsbLink>(*this)) {}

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
    if (canCard) canCard->Close();
    if (usbLink) usbLink->Close();
    if (exchangeThread) {
        exchangeThread->Quit();
        exchangeThread->Stop();
    }
}

LinkDevice& CommContext::ActiveDevice() {
    switch (linkType.load()) {
        case kCanLink:
            return *canCard;
        case kUsbLink:
            return *usbLink;
        default:
            return *serialCard;
    }
}
