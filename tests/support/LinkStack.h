#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "comm/CommParts.h"
#include "comm/ExChangeThread.h"
#include "comm/LinkErrorSink.h"
#include "comm/LinkState.h"
#include "comm/LinkThreadOwner.h"
#include "comm/LinkTiming.h"
#include "comm/RZM_485NetCard.h"
#include "comm/RZM_CanlinkCard.h"
#include "comm/RecordQueue.h"
#include "comm/UsbLink.h"

// The communication parts a test or bench works with, owned and wired here as the applications wire
// them: the three queues, the exchange thread, the monitor lock, the mode word, the link timing and the
// three link devices. Queues may be made without an exchange thread (CreateQueues) for tests that drive
// a layer by hand.
struct LinkStack {
    LinkStack()
        : serialCard(std::make_unique<RZM_485NetCard>(Wiring())),
          canCard(std::make_unique<RZM_CanlinkCard>(Wiring())),
          usbLink(std::make_unique<UsbLink>(Wiring())) {}
    // An exchange thread still running after its stop ran out of time is left with its object.
    ~LinkStack() {
        if (!StopLinks()) static_cast<void>(exchangeThread.release());
    }
    LinkStack(const LinkStack&) = delete;
    LinkStack& operator=(const LinkStack&) = delete;

    void CreateQueues() {
        if (!replyQueue) replyQueue = std::make_shared<RecordQueue>(CommParts::kReplyQueueCapacity);
        if (!requestQueue) requestQueue = std::make_shared<RecordQueue>(CommParts::kRequestQueueCapacity);
        if (!commandQueue) commandQueue = std::make_shared<RecordQueue>(CommParts::kCommandQueueCapacity);
    }
    void StartExchange() {
        CreateQueues();
        if (exchangeThread) return;
        exchangeThread = std::make_unique<ExChangeThread>(replyQueue, requestQueue, commandQueue);
        exchangeThread->Start();
    }
    // Closes the links and ends the exchange thread; true when it ended in time.
    bool StopLinks() {
        serialCard->Close();
        canCard->Close();
        usbLink->Close();
        if (!exchangeThread) return true;
        exchangeThread->Quit();
        return exchangeThread->Stop() == 0;
    }
    void SetLinkErrorSink(const LinkErrorSink& sink) {
        serialCard->SetErrorSink(sink);
        canCard->SetErrorSink(sink);
        usbLink->SetErrorSink(sink);
    }

    CommParts Parts() {
        return CommParts{replyQueue, requestQueue, commandQueue, exchangeThread, monitorLock, modeWord,
                         timing,     linkType,     *serialCard,  *canCard,       *usbLink};
    }
    LinkDevice& ActiveDevice() { return Parts().ActiveDevice(); }

    std::shared_ptr<RecordQueue> replyQueue;
    std::shared_ptr<RecordQueue> requestQueue;
    std::shared_ptr<RecordQueue> commandQueue;
    std::unique_ptr<ExChangeThread> exchangeThread;
    std::recursive_mutex monitorLock;
    LinkState modeWord{CommParts::kModeNormal};
    std::atomic<int> linkType{CommParts::kSerialLink};
    LinkTiming timing;
    std::unique_ptr<RZM_485NetCard> serialCard;
    std::unique_ptr<RZM_CanlinkCard> canCard;
    std::unique_ptr<UsbLink> usbLink;

private:
    LinkWiring Wiring() {
        return LinkWiring{replyQueue, exchangeThread, timing, monitorLock, PrintLinkError};
    }
};
