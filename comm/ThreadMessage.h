#pragma once

#include <cstdint>

#include "protocol/MessageRecord.h"

// What an observer receives; valid only during the OnMessage call, so the receiver copies what it keeps.
struct ThreadMessage {
    static constexpr uint32_t kDeliver = 4;
    static constexpr uint32_t kQuit = 9;

    void* record = nullptr;
    uint32_t length = 0;
    uint32_t type = 0;

    // The record a delivery carries, or null when this is no delivery of a whole record.
    const MessageRecord* DeliveredRecord() const {
        if (type != kDeliver || length != sizeof(MessageRecord) || record == nullptr) return nullptr;
        return static_cast<const MessageRecord*>(record);
    }
};
