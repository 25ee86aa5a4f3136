#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// How a station's fault codes read: the texts its device database gives them, and the wording for a
// cleared fault and for a code the database does not name ("%1" stands for the code).
struct FaultWording {
    std::map<uint16_t, std::string> texts;
    std::string cleared;
    std::string unknown;

    std::string TextOf(uint16_t code) const;
};

// One change of a station's fault code. The sequence number counts every entry since the history was made,
// so an entry keeps its number while older ones leave.
struct FaultEntry {
    uint64_t sequence = 0;
    int64_t timeMs = 0;  // wall clock, milliseconds since 1970
    int32_t station = 0;
    uint16_t code = 0;
    std::string text;
};

// The last changes of the stations' fault codes, oldest first. The monitor layer feeds it from its thread as
// the fault code registers are read; the window reads and clears it from its own. Every operation locks.
class FaultHistory {
public:
    static constexpr std::size_t kCapacity = 1000;

    explicit FaultHistory(std::size_t capacity = kCapacity) : capacity(capacity) {}
    FaultHistory(const FaultHistory&) = delete;
    FaultHistory& operator=(const FaultHistory&) = delete;

    // A read of the station's fault code (already masked). A code other than the one read last is recorded;
    // the first code read of a station only when it is a fault (not 0). True when an entry was added.
    bool Observe(int32_t station, uint16_t code, int64_t timeMs, const FaultWording& wording);

    std::vector<FaultEntry> Entries() const;
    std::size_t Size() const;
    // How many older entries left the list to keep it at its capacity since it was made or last cleared.
    uint64_t Dropped() const;
    // Grows with every entry added and every clear: the window redraws only when it moved.
    uint64_t Version() const;
    // Empties the list and forgets what was dropped; the codes last read stay known, so a standing fault is
    // not recorded again.
    void Clear();

private:
    mutable std::mutex lock;
    std::size_t capacity;
    std::deque<FaultEntry> entries;
    std::map<int32_t, uint16_t> lastCodes;
    uint64_t nextSequence = 1;
    uint64_t version = 0;
    uint64_t dropped = 0;
};

// The wall clock in milliseconds since 1970, as the history records it.
int64_t WallClockMs();

// An entry's time as the list and the export show it: local time "2026-12-16 16:05:14.123".
std::string FaultTimeText(int64_t timeMs);
// The entries as comma-separated text, a header line first (time, station, code, text), every line ended
// by CR LF; texts stay UTF-8 and are quoted.
std::string FaultCsvText(const std::vector<FaultEntry>& entries);
