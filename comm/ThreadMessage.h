#pragma once

#include <cstdint>

// What an observer receives; valid only during the OnMessage call, so the receiver copies what it keeps.
struct ThreadMessage {
    static constexpr uint32_t kDeliver = 4;
    static constexpr uint32_t kQuit = 9;

    void* record = nullptr;
    uint32_t length = 0;
    uint32_t type = 0;
};
