/*
 * Owns the three link devices, the queues and the exchange thread, and ties them together. The
 * devices exist from construction, while the queues and the thread appear with StartExchange.
 * Shutdown closes the devices before stopping the thread.
 */
#include "comm/CommContext.h"

#include "comm/LinkThreadOwner.h"
#include "comm/RZM_485NetCard.h"
#include "comm/RZM_CanlinkCard.h"
#include "comm/UsbLink.h"

CommContext::CommContext()
    : serialCard(std::make_unique<RZM_485NetCard>(Wiring())),
      canCard(std::make_unique<RZM_CanlinkCard>(Wiring())),
      usbLink(std::make_unique<UsbLink>(Wiring())) {}

CommContext::~CommContext() {
    // An exchange thread still running after its stop ran out of time keeps its object and its queues.
    if (!StopLinks()) static_cast<void>(exchangeThread.release());
    // Does nothing if the pointer was released above; otherwise it destroys the stopped thread
    // object.
    exchangeThread.reset();
}

// Creates only what is absent, so a repeated call keeps the running thread and its queues. The
// queues come first because the thread is built with them.
void CommContext::StartExchange() {
    if (!replyQueue) replyQueue = std::make_shared<RecordQueue>(kReplyQueueCapacity);
    if (!requestQueue) requestQueue = std::make_shared<RecordQueue>(kRequestQueueCapacity);
    if (!commandQueue) commandQueue = std::make_shared<RecordQueue>(kCommandQueueCapacity);
    if (!exchangeThread) {
        exchangeThread = std::make_unique<ExChangeThread>(replyQueue, requestQueue, commandQueue);
        exchangeThread->Start();
    }
}

bool CommContext::StopLinks() {
    if (serialCard) serialCard->Close();
    if (canCard) canCard->Close();
    if (usbLink) usbLink->Close();
    if (!exchangeThread) return true;
    exchangeThread->Quit();
    // True means the thread has ended and may be destroyed; the destructor relies on this.
    return exchangeThread->Stop() == 0;
}

LinkDevice& CommContext::ActiveDevice() {
    return Parts().ActiveDevice();
}

CommParts CommContext::Parts() {
    return CommParts{replyQueue, requestQueue, commandQueue, exchangeThread, monitorLock, modeWord,
                     timing,     linkType,     *serialCard,  *canCard,       *usbLink};
}

void CommContext::SetLinkErrorSink(const LinkErrorSink& sink) {
    serialCard->SetErrorSink(sink);
    canCard->SetErrorSink(sink);
    usbLink->SetErrorSink(sink);
}

LinkWiring CommContext::Wiring() {
    return LinkWiring{replyQueue, exchangeThread, timing, monitorLock, PrintLinkError};
}
