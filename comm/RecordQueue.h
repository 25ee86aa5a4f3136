#pragma once

#include <mutex>
#include <vector>

#include "protocol/MessageRecord.h"

// Bounded first-in first-out ring of records shared between threads. Every operation holds the queue's
// own lock from start to end and never waits for data: consumers poll.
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

private:
    mutable std::recursive_mutex lock;
    const int capacity;
    int readIndex;   // 1-based slot read last
    int writeIndex;  // 1-based slot written last
    bool hasData = false;
    std::vector<MessageRecord> ring;
};
