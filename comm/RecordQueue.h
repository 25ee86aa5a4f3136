#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "comm/WakeEvent.h"
#include "protocol/MessageRecord.h"

// Bounded first-in first-out ring of records shared between threads. Every operation holds the queue's
// own lock from start to end and never waits for data. A consumer that waits between its cycles names
// its event with WakeOnPut; every stored record then signals it, so the consumer wakes at once instead
// of at the end of its cycle. Signalling takes no lock.
class RecordQueue {
public:
    explicit RecordQueue(int capacity);
    RecordQueue(const RecordQueue&) = delete;
    RecordQueue& operator=(const RecordQueue&) = delete;

    bool Put(const MessageRecord& record);  // false when full; the record is dropped
    bool Get(MessageRecord& out);           // false when empty; out untouched
    void Reset();
    bool HasData() const;
    int Capacity() const { return capacity; }
    // The event every successful Put signals from now on; null stops the signalling. The queue keeps
    // the event alive while it holds it.
    void WakeOnPut(std::shared_ptr<WakeEvent> consumer);

private:
    mutable std::recursive_mutex lock;
    const int capacity;
    int readIndex;   // 1-based slot read last
    int writeIndex;  // 1-based slot written last
    bool hasData = false;
    std::vector<MessageRecord> ring;
    std::shared_ptr<WakeEvent> consumer;
};
