/*
 * Keeps the stations in insertion order and looks them up by address with a linear search, so
 * among duplicates the first added wins. Each entry has its own heap object, so pointers to it
 * survive growth of the vector and end when it is removed.
 */
#include "devicedata/StationList.h"

#include <algorithm>

StationEntry* StationList::Append(std::unique_ptr<StationEntry> entry) {
    if (!entry) return nullptr;
    entries.push_back(std::move(entry));
    return entries.back().get();
}

StationEntry* StationList::Find(int32_t station) const {
    for (const auto& entry : entries) {
        if (entry->station == station) return entry.get();
    }
    return nullptr;
}

bool StationList::RemoveFirst(int32_t station) {
    auto found = std::find_if(entries.begin(), entries.end(),
                              [station](const auto& entry) { return entry->station == station; });
    if (found == entries.end()) return false;
    entries.erase(found);
    return true;
}

void StationList::RemoveAt(std::size_t index) {
    if (index < entries.size()) entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
}

int32_t StationList::HighestStation() const {
    // Starting at 0 also means that negative addresses never show in the result.
    int32_t highest = 0;
    for (const auto& entry : entries) highest = std::max(highest, entry->station);
    return highest;
}
