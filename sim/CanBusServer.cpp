/*
 * Serves the virtual bus from a thread of its own: Start activates the node and launches Serve,
 * which passes received frames to the responder and sends back what it answers, while Stop ends
 * the loop and joins the thread.
 */
#include "sim/CanBusServer.h"

#include <chrono>

CanBusServer::CanBusServer(SimulatedDrive& drive, uint32_t bitsPerSecond)
    : drive(drive), responder(drive), node(CanVirtualBus::Instance().Attach()) {
    node->SetBitRate(bitsPerSecond);
}

CanBusServer::~CanBusServer() {
    Stop();
}

void CanBusServer::Start() {
    if (serving.joinable()) return;
    stopRequested = false;
    node->SetActive(true);
    serving = std::thread([this] { Serve(); });
}

void CanBusServer::Stop() {
    // Set before the interrupt, so that once Receive returns the loop sees the request and ends.
    stopRequested = true;
    node->Interrupt();
    if (serving.joinable()) serving.join();
}

void CanBusServer::Serve() {
    CanFrame frames[16];
    while (!stopRequested) {
        const int n = node->Receive(frames, 16, 50);
        for (int i = 0; i < n && !stopRequested; ++i) {
            CanFrame answer;
            if (!responder.Answer(frames[i], answer)) continue;
            if (const int delayMs =
                    drive.Faults().DelayMsFor(static_cast<int>(ToDriveFrame(answer).ReplyStation()));
                delayMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            }
            node->Send(answer);
            ++answered;
        }
    }
}
