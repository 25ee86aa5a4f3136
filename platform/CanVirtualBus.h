#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/CanFrame.h"

// An in-process CAN bus: every frame a node sends reaches every other active node whose bit rate
// matches (a node at rate 0 listens at any rate, as the simulator does). Nodes never see their own
// frames. Thread-safe; the bus lock is taken before a node's lock.
class CanVirtualBus {
public:
    class Node {
    public:
        static constexpr size_t kQueueLimit = 1000;

        ~Node();
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        void SetBitRate(uint32_t bitsPerSecond);
        void SetActive(bool active);
        // Puts the frame on the bus; false when this node is not active or interrupted.
        bool Send(const CanFrame& frame);
        // Waits up to waitMs for frames; returns how many were stored, 0 on timeout or interruption.
        int Receive(CanFrame* frames, int maxFrames, int waitMs);
        // Ends a blocked Receive; the node stays deaf and mute afterwards.
        void Interrupt();
        // True when frames were lost because the node's queue was full; clears the mark.
        bool TakeOverrun();

    private:
        friend class CanVirtualBus;
        explicit Node(CanVirtualBus& bus) : bus(bus) {}
        bool Accepts(uint32_t senderRate) const;
        void Push(const CanFrame& frame);

        CanVirtualBus& bus;
        mutable std::mutex lock;
        std::condition_variable arrived;
        std::deque<CanFrame> queue;
        uint32_t bitRate = 0;
        bool active = false;
        bool interrupted = false;
        bool overrun = false;
    };

    static CanVirtualBus& Instance();

    std::unique_ptr<Node> Attach();
    size_t NodeCount() const;

private:
    void Detach(Node* node);
    void Broadcast(Node* sender, uint32_t senderRate, const CanFrame& frame);

    mutable std::mutex lock;
    std::vector<Node*> nodes;
};
