/*
 * Builds the three link devices at once, but the queues and the exchange thread only in
 * StartExchange. The devices get their shared parts through Wiring, and StopLinks closes them
 * before it ends the exchange thread.
 */
#include "comm/LinkStack.h"

#include "comm/LinkThreadOwner.h"
#include "comm/RZM_485NetCard.h"
#include "comm/RZM_CanlinkCard.h"
#include "comm/UsbLink.h"

// The devices are declared last in the struct, so everything Wiring names is already constructed
// here, though the queue and thread pointers are still null.
LinkStack::LinkStack()
    : serialCard(std::make_unique<RZM_485NetCard>(Wiring())),
      canCard(std::make_unique<RZM_CanlinkCard>(Wiring())),
      usbLink(std::make_unique<UsbLink>(Wiring())) {}

LinkStack::~LinkStack() {
    // An exchange thread still running after its stop ran out of time keeps its object and its queues.
    if (!StopLinks()) static_cast<void>(exchangeThread.release());
}

void LinkStack::StartExchange() {
    // Only what is missing gets made, so queues set up beforehand are kept and a second call
    // changes nothing.
    if (!replyQueue) replyQueue = std::make_shared<RecordQueue>(CommParts::kReplyQueueCapacity);
    if (!requestQueue) requestQueue = std::make_shared<RecordQueue>(CommParts::kRequestQueueCapacity);
    if (!commandQueue) commandQueue = std::make_shared<RecordQueue>(CommParts::kCommandQueueCapacity);
    if (!exchangeThread) {
        exchangeThread = std::make_unique<ExChangeThread>(replyQueue, requestQueue, commandQueue);
        exchangeThread->Start();
    }
}

bool LinkStack::StopLinks() {
    serialCard->Close();
    canCard->Close();
    usbLink->Close();
    // The result speaks for the exchange thread alone; what the Close calls return is not looked
    // at.
    if (!exchangeThread) return true;
    exchangeThread->Quit();
    return exchangeThread->Stop() == 0;
}

LinkDevice& LinkStack::ActiveDevice() {
    return Parts().ActiveDevice();
}

CommParts LinkStack::Parts() {
    return CommParts{replyQueue, requestQueue, commandQueue, exchangeThread, monitorLock, modeWord,
                     timing,     linkType,     *serialCard,  *canCard,       *usbLink};
}

void LinkStack::SetLinkErrorSink(const LinkErrorSink& sink) {
    serialCard->SetErrorSink(sink);
    canCard->SetErrorSink(sink);
    usbLink->SetErrorSink(sink);
}

LinkWiring LinkStack::Wiring() {
    return LinkWiring{replyQueue, exchangeThread, timing, monitorLock, PrintLinkError, traffic, integrity};
}
