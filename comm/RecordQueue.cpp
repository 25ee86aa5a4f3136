/*
 * Keeps records in a fixed ring whose two 1-based indexes name the slots last written and last
 * read. Equal indexes mean either full or empty, and hasData tells the two apart.
 */
#include "comm/RecordQueue.h"

// Both indexes start at the last slot, so the first Put wraps to slot 1. With capacity 3, three
// Puts fill slots 1 to 3 and bring writeIndex back to 3, equal to readIndex, so a fourth is
// refused.
RecordQueue::RecordQueue(int capacity)
    : capacity(capacity < 1 ? 1 : capacity),
      readIndex(this->capacity),
      writeIndex(this->capacity),
      ring(this->capacity) {}

bool RecordQueue::Put(const MessageRecord& record) {
    std::shared_ptr<WakeEvent> wake;
    {
        std::lock_guard guard(lock);
        if (hasData && readIndex == writeIndex) return false;
        if (++writeIndex == capacity + 1) writeIndex = 1;
        ring[writeIndex - 1] = record;
        hasData = true;
        wake = consumer;
    }
    // Signalled after the lock is let go, so the woken consumer does not find the queue still locked.
    if (wake) wake->Signal(WakeEvent::kRecord);
    return true;
}

bool RecordQueue::Get(MessageRecord& out) {
    std::lock_guard guard(lock);
    if (!hasData) return false;
    if (++readIndex == capacity + 1) readIndex = 1;
    out = ring[readIndex - 1];
    if (readIndex == writeIndex) hasData = false;
    return true;
}

void RecordQueue::Reset() {
    std::lock_guard guard(lock);
    readIndex = writeIndex = capacity;
    hasData = false;
}

bool RecordQueue::HasData() const {
    std::lock_guard guard(lock);
    return hasData;
}

void RecordQueue::WakeOnPut(std::shared_ptr<WakeEvent> event) {
    std::lock_guard guard(lock);
    consumer = std::move(event);
}
