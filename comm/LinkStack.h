#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "comm/CommParts.h"
#include "comm/ExChangeThread.h"
#include "comm/LineIntegrity.h"
#include "comm/LinkErrorSink.h"
#include "comm/LinkState.h"
#include "comm/LinkTiming.h"
#include "comm/RecordQueue.h"
#include "comm/TrafficTap.h"

class RZM_485NetCard;
class RZM_CanlinkCard;
class UsbLink;
struct LinkWiring;

// Owns and wires what the links and the service layers share: the three global queues, the exchange
// thread, the link devices, the mode word and the link timing copied into each new link thread. Each part
// is handed what it uses (Parts, or the wiring of a link device); none reaches back here. The
// applications' context builds on it; tests and benches use it as it is.
struct LinkStack {
    LinkStack();
    virtual ~LinkStack();
    LinkStack(const LinkStack&) = delete;
    LinkStack& operator=(const LinkStack&) = delete;

    // Creates the three queues, then the exchange thread, and starts it.
    void StartExchange();
    // Closes every link device and stops the exchange thread; the queues stay until destruction.
    // False when the exchange thread did not end in time (it is then kept, never freed under itself).
    bool StopLinks();

    // The device of the current link type.
    LinkDevice& ActiveDevice();
    // What the service layers, dialogs and tools are handed; valid while the stack lives.
    CommParts Parts();

    // Where the link threads opened from now on report the messages the user must see; until set, they
    // go to stderr.
    void SetLinkErrorSink(const LinkErrorSink& sink);

    // Shared with the threads that use them, so that a thread left running after a timed-out stop never
    // touches a freed queue. Tests that drive a layer by hand may make them without an exchange thread.
    std::shared_ptr<RecordQueue> replyQueue;
    std::shared_ptr<RecordQueue> requestQueue;
    std::shared_ptr<RecordQueue> commandQueue;
    std::unique_ptr<ExChangeThread> exchangeThread;

    std::recursive_mutex monitorLock;  // see CommParts
    LinkState modeWord{CommParts::kModeNormal};
    std::atomic<int> linkType{CommParts::kSerialLink};
    LinkTiming timing;  // copied into each new link thread
    // Where every link thread records the frames it sends and receives; shared for the same reason as
    // the queues.
    const std::shared_ptr<TrafficTap> traffic = std::make_shared<TrafficTap>();
    // What every link thread heard that spoiled an exchange, per station and for the line.
    const std::shared_ptr<LineIntegrity> integrity = std::make_shared<LineIntegrity>();

    std::unique_ptr<RZM_485NetCard> serialCard;
    std::unique_ptr<RZM_CanlinkCard> canCard;
    std::unique_ptr<UsbLink> usbLink;

private:
    // What every link device is given: the reply queue and exchange thread slots, the timing, the lock.
    LinkWiring Wiring();
};
