#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "comm/ExChangeThread.h"
#include "comm/LinkDevice.h"
#include "comm/LinkState.h"
#include "comm/LinkTiming.h"
#include "comm/RecordQueue.h"

// The parts of the communication core that the service layers, their dialogs and the tools work with,
// handed over by reference. The link stack that owns the parts fills it (comm/LinkStack.h, the base of the
// applications' context); nobody keeps it longer than the owner lives. The queues and the exchange thread
// are seen through the owner's slots, because they exist only once the exchange has started.
struct CommParts {
    static constexpr int kReplyQueueCapacity = 100;
    static constexpr int kRequestQueueCapacity = 1000;
    static constexpr int kCommandQueueCapacity = 100;

    enum LinkType : int { kSerialLink = 1, kCanLink = 2, kUsbLink = 3 };
    // The mode word: what the service layers run. 6 is accepted like 5 and never set.
    enum Mode : int { kModeAfterSampling = 4, kModeNormal = 5, kModeCopy = 7, kModeSampling = 8 };

    const std::shared_ptr<RecordQueue>& replyQueue;
    const std::shared_ptr<RecordQueue>& requestQueue;
    const std::shared_ptr<RecordQueue>& commandQueue;
    const std::unique_ptr<ExChangeThread>& exchangeThread;
    // Held around changes of the monitored groups and around link-thread destruction; the monitor layer
    // holds it while it asks whether the link is busy.
    std::recursive_mutex& monitorLock;
    LinkState& modeWord;
    LinkTiming& timing;
    const std::atomic<int>& linkType;
    LinkDevice& serialCard;
    LinkDevice& canCard;
    LinkDevice& usbLink;

    // The device of the current link type.
    LinkDevice& ActiveDevice() const {
        switch (linkType.load()) {
            case kCanLink:
                return canCard;
            case kUsbLink:
                return usbLink;
            default:
                return serialCard;
        }
    }
};
