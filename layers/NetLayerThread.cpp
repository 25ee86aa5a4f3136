#include "layers/NetLayerThread.h"

#include "comm/LinkState.h"
#include "layers/StationPresence.h"
#include "protocol/MessageRecord.h"

NetLayerThread::NetLayerThread(LinkState& modeWord, StationPresence& presence)
    : WorkerThread(kInboxCapacity), modeWord(modeWord), presence(presence) {}

NetLayerThread::~NetLayerThread() {
    Stop();
}

bool NetLayerThread::RunCycle() {
    // A reply is looked at once, when it arrives: one that came outside normal operation is dropped
    // rather than kept, so that it cannot mark its station online later, when it says nothing about
    // whether the drive still answers. The mode is read first: a reply taken in another mode never
    // counts, even when the mode changes meanwhile.
    const bool normal = modeWord.Get() == kNormalMode;
    MessageRecord reply;
    if (!Inbox().Get(reply)) return false;
    if (!normal) return true;
    if (!reply.IsFailure()) presence.MarkOnline(static_cast<int32_t>(reply.station));
    if (replyHook) replyHook(reply);
    return true;
}

void NetLayerThread::Run() {
    while (!QuitRequested()) {
        RunCycle();
        // An empty inbox only waits for the next reply.
        if (Inbox().HasData()) {
            WaitCycle();
        } else {
            WaitForWork();
        }
    }
}
