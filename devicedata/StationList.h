#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "devicedata/StationEntry.h"

// The project's stations in the order they were added; owns the entries.
class StationList {
public:
    std::size_t Count() const { return entries.size(); }
    bool Empty() const { return entries.empty(); }
    StationEntry* At(std::size_t index) const {
        return index < entries.size() ? entries[index].get() : nullptr;
    }

    StationEntry* Append(std::unique_ptr<StationEntry> entry);
    // First entry with the station address, or none.
    StationEntry* Find(int32_t station) const;
    // Removes the first entry with the station address; false when there is none.
    bool RemoveFirst(int32_t station);
    void RemoveAt(std::size_t index);
    void Clear() { entries.clear(); }
    // Highest station address in the list, 0 when empty.
    int32_t HighestStation() const;

    auto begin() const { return entries.begin(); }
    auto end() const { return entries.end(); }

private:
    std::vector<std::unique_ptr<StationEntry>> entries;
};
