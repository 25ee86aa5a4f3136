#include "layers/NetLayerThread.h"

#include "comm/LinkState.h"
#include "layers/StationPresence.h"
#include "protocol/MessageRecord.h"

NetLayerThread::NetLayerThread(LinkState& modeWord, StationPresence& presence)
    : modeWord(modeWord), presence(presence) {
    inbox.WakeOnPut(WakeTarget());
}

NetLayerThread::~NetLayerThread() {
    NetLayerThread::Stop();
}

int NetLayerThread::Stop() {
    quit = true;
    return Thread::Stop();
}

int NetLayerThread::OnMessage(uint32_t, ThreadMessage* message) {
    if (message == nullptr) return 0;
    if (const MessageRecord* record = message->DeliveredRecord()) {
        inbox.Put(*record);
    } else if (message->type == ThreadMessage::kQuit) {
        quit = true;
        Wake(WakeEvent::kQuit);
    }
    return 0;
}

bool NetLayerThread::RunCycle() {
    if (modeWord.Get() != kNormalMode) return false;
    MessageRecord reply;
    if (!inbox.Get(reply)) return false;
    if (!reply.IsFailure()) presence.MarkOnline(static_cast<int32_t>(reply.station));
    return true;
}

void NetLayerThread::Run() {
    while (!quit) {
        RunCycle();
        // Replies held back outside normal operation are looked at again every cycle, as the mode word
        // changes without waking this thread; an empty inbox only waits for the next reply.
        if (inbox.HasData()) {
            WaitCycle();
        } else {
            WaitForWork();
        }
    }
}
