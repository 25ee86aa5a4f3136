#pragma once

#include <cstdint>
#include <mutex>

// A shared state word guarded by its own lock. The application's mode word is one: 5 normal operation,
// 7 parameter copy, 8 sampling run, 4 after a sampling run.
class LinkState {
public:
    LinkState() = default;
    explicit LinkState(int32_t initial) : value(initial) {}
    LinkState(const LinkState&) = delete;
    LinkState& operator=(const LinkState&) = delete;

    void Set(int32_t v) {
        std::lock_guard guard(lock);
        value = v;
    }
    int32_t Get() const {
        std::lock_guard guard(lock);
        return value;
    }

private:
    mutable std::mutex lock;
    int32_t value = 1;
};
