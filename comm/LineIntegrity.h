#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>

#include "protocol/LineAnomaly.h"

// What a link heard on its line that spoiled an exchange, counted per station and for the whole line:
// the link thread adds, anyone may read (a scan's summary, the command-line tally, the health view).
// Frames that name no station we asked (noise, another master) count for the line alone.
class LineIntegrity {
public:
    static constexpr std::size_t kKinds = 7;
    using Counts = std::array<uint64_t, kKinds>;  // indexed by LineAnomaly

    void Add(LineAnomaly anomaly, int station = -1);
    // A spoiled exchange was asked again: how often answers had to be thrown away (for the line).
    void AddRetry();
    // A well-formed answer that did not fit its request (for the line).
    void AddMisfit();

    Counts Line() const;
    Counts Of(int station) const;
    uint64_t Total() const;  // every anomaly on the line
    uint64_t Retries() const;
    uint64_t Misfits() const;
    void Reset();

private:
    mutable std::mutex lock;
    Counts line{};
    std::map<int, Counts> stations;
    uint64_t retries = 0;
    uint64_t misfits = 0;
};
