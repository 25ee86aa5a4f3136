/*
 * Keeps a locked list of icons, each with a station address and a shared online word. While open,
 * an answer from an address sets the word of every entry there to 1; Close zeroes the words and
 * stops marking until Open.
 */
#include "layers/StationPresence.h"

#include <algorithm>

void StationPresence::Add(const void* icon, int32_t address, OnlineWord word,
                          std::function<void()> onMarked) {
    std::lock_guard guard(lock);
    entries.push_back({icon, address, std::move(word), std::move(onMarked)});
}

void StationPresence::SetAddress(const void* icon, int32_t address) {
    std::lock_guard guard(lock);
    for (Entry& entry : entries) {
        if (entry.icon == icon) entry.address = address;
    }
}

void StationPresence::Remove(const void* icon) {
    std::lock_guard guard(lock);
    std::erase_if(entries, [icon](const Entry& entry) { return entry.icon == icon; });
}

int StationPresence::MarkOnline(int32_t address) {
    std::lock_guard guard(lock);
    // Keeps a late answer from setting a word again after Close has zeroed it.
    if (!open) return 0;
    int marked = 0;
    for (Entry& entry : entries) {
        if (entry.address != address) continue;
        ++marked;
        ++entry.answers;
        const int32_t previous = entry.word->exchange(1);
        // Exchange gives the old value, so the callback runs when the word turns to 1, not on each
        // answer. It runs with the lock held.
        if (previous != 1 && entry.onMarked) entry.onMarked();
    }
    return marked;
}

uint32_t StationPresence::Answers(const void* icon) const {
    std::lock_guard guard(lock);
    const auto found =
        std::find_if(entries.begin(), entries.end(), [icon](const Entry& entry) { return entry.icon == icon; });
    return found != entries.end() ? found->answers : 0;
}

void StationPresence::Open() {
    std::lock_guard guard(lock);
    open = true;
}

void StationPresence::Close() {
    std::lock_guard guard(lock);
    open = false;
    for (Entry& entry : entries) entry.word->store(0);
}

bool StationPresence::IsOpen() const {
    std::lock_guard guard(lock);
    return open;
}
