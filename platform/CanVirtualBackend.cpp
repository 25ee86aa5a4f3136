/*
 * Passes each back-end call on to a node of the in-process bus. Open attaches that node and must
 * come first, as the other calls use it unchecked; until Start makes it active, the node neither
 * sends nor receives.
 */
#include "platform/CanVirtualBackend.h"

bool CanVirtualBackend::Open(std::string&) {
    node = CanVirtualBus::Instance().Attach();
    return true;
}

bool CanVirtualBackend::Configure(const CanChannelSetup& setup, std::string&, std::string& error) {
    // Rate 0 would make the node match any sender's rate, so it is refused here.
    if (setup.bitsPerSecond == 0) {
        error = "no usable bit rate";
        return false;
    }
    node->SetBitRate(setup.bitsPerSecond);
    return true;
}

bool CanVirtualBackend::Start(std::string&) {
    node->SetActive(true);
    return true;
}

int CanVirtualBackend::Transmit(const CanFrame* frames, int count) {
    int sent = 0;
    // Send fails once the node is inactive or interrupted, so the remaining frames are not tried.
    for (int i = 0; i < count && node->Send(frames[i]); ++i) ++sent;
    return sent;
}

int CanVirtualBackend::Receive(CanFrame* frames, int maxFrames, int waitMs) {
    return node->Receive(frames, maxFrames, waitMs);
}

uint32_t CanVirtualBackend::TakeErrors() {
    return node->TakeOverrun() ? CanErrorInfo::kReceiveFailed : 0;
}

void CanVirtualBackend::Interrupt() {
    node->Interrupt();
}
