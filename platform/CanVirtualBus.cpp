/*
 * Delivers a frame sent by one node into the queues of the other nodes that accept its rate. Send
 * calls Broadcast, which asks each node through Accepts and stores a stamped copy with Push;
 * Receive then takes frames from its own queue. The bus lock guards the node list, and each node's
 * lock guards its queue and flags. The bus holds plain pointers, while the caller of Attach owns
 * the node, whose destructor takes it off the list.
 */
#include "platform/CanVirtualBus.h"

#include <algorithm>
#include <chrono>

namespace {
// Counts steps of 100 microseconds since the first call, so 2,500 microseconds give 25. The 32-bit
// value wraps after almost five days.
uint32_t TimeStampNow() {
    static const auto start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() /
                                 100);
}
}  // namespace

CanVirtualBus& CanVirtualBus::Instance() {
    // Never destroyed: nodes owned by other static objects may still detach while the process exits.
    static CanVirtualBus* bus = new CanVirtualBus;
    return *bus;
}

std::unique_ptr<CanVirtualBus::Node> CanVirtualBus::Attach() {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Node> node(new Node(*this));
    std::lock_guard guard(lock);
    nodes.push_back(node.get());
    return node;
}

size_t CanVirtualBus::NodeCount() const {
    std::lock_guard guard(lock);
    return nodes.size();
}

void CanVirtualBus::Detach(Node* node) {
    std::lock_guard guard(lock);
    nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
}

void CanVirtualBus::Broadcast(Node* sender, uint32_t senderRate, const CanFrame& frame) {
    std::lock_guard guard(lock);
    for (Node* node : nodes) {
        if (node != sender && node->Accepts(senderRate)) node->Push(frame);
    }
}

CanVirtualBus::Node::~Node() {
    Interrupt();
    // Detach needs the bus lock and so waits for a running Broadcast; afterwards no sender can
    // reach this node while its members are destroyed.
    bus.Detach(this);
}

void CanVirtualBus::Node::SetBitRate(uint32_t bitsPerSecond) {
    std::lock_guard guard(lock);
    bitRate = bitsPerSecond;
}

void CanVirtualBus::Node::SetActive(bool on) {
    std::lock_guard guard(lock);
    active = on;
    if (!on) queue.clear();
}

bool CanVirtualBus::Node::Accepts(uint32_t senderRate) const {
    std::lock_guard guard(lock);
    return active && !interrupted && (bitRate == 0 || senderRate == 0 || bitRate == senderRate);
}

void CanVirtualBus::Node::Push(const CanFrame& frame) {
    {
        std::lock_guard guard(lock);
        // A full queue drops the new frame and keeps the older ones; the mark stays until
        // TakeOverrun reads it.
        if (queue.size() >= kQueueLimit) {
            overrun = true;
            return;
        }
        CanFrame stamped = frame;
        stamped.timeStamp = TimeStampNow();
        stamped.timeFlag = 1;
        queue.push_back(stamped);
    }
    arrived.notify_all();
}

bool CanVirtualBus::Node::Send(const CanFrame& frame) {
    uint32_t rate = 0;
    {
        std::lock_guard guard(lock);
        if (!active || interrupted) return false;
        // The rate is copied and the node's lock released before Broadcast takes the bus lock.
        // Holding both in this order could deadlock with another sender that has the bus lock and
        // wants this node's lock.
        rate = bitRate;
    }
    bus.Broadcast(this, rate, frame);
    return true;
}

int CanVirtualBus::Node::Receive(CanFrame* frames, int maxFrames, int waitMs) {
    std::unique_lock guard(lock);
    // The condition is checked before sleeping, so queued frames are returned at once, and a
    // negative wait counts as 0.
    arrived.wait_for(guard, std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs),
                     [this] { return interrupted || !queue.empty(); });
    if (interrupted) return 0;
    int n = 0;
    while (n < maxFrames && !queue.empty()) {
        frames[n++] = queue.front();
        queue.pop_front();
    }
    return n;
}

void CanVirtualBus::Node::Interrupt() {
    {
        std::lock_guard guard(lock);
        interrupted = true;
        queue.clear();
    }
    arrived.notify_all();
}

bool CanVirtualBus::Node::TakeOverrun() {
    std::lock_guard guard(lock);
    const bool was = overrun;
    overrun = false;
    return was;
}
