/*
 * Keeps running tallies of line trouble under one mutex, so a link thread can add while others
 * read. Readers get copies, so two calls in a row may straddle an update.
 */
#include "comm/LineIntegrity.h"

#include <numeric>

void LineIntegrity::Add(LineAnomaly anomaly, int station) {
    const auto kind = static_cast<std::size_t>(anomaly);
    if (kind >= kKinds) return;
    std::lock_guard guard(lock);
    ++line[kind];
    // A negative station, the default, counts for the line alone; a station's first anomaly
    // creates its entry with every count at zero.
    if (station >= 0) ++stations[station][kind];
}

void LineIntegrity::AddRetry() {
    std::lock_guard guard(lock);
    ++retries;
}

void LineIntegrity::AddMisfit() {
    std::lock_guard guard(lock);
    ++misfits;
}

LineIntegrity::Counts LineIntegrity::Line() const {
    std::lock_guard guard(lock);
    return line;
}

LineIntegrity::Counts LineIntegrity::Of(int station) const {
    std::lock_guard guard(lock);
    const auto found = stations.find(station);
    return found == stations.end() ? Counts{} : found->second;
}

uint64_t LineIntegrity::Total() const {
    std::lock_guard guard(lock);
    // Index 0 stays out of the sum: counts of 2, 3, 1 and then zeros give 4.
    return std::accumulate(line.begin() + 1, line.end(), uint64_t{0});
}

uint64_t LineIntegrity::Retries() const {
    std::lock_guard guard(lock);
    return retries;
}

uint64_t LineIntegrity::Misfits() const {
    std::lock_guard guard(lock);
    return misfits;
}

void LineIntegrity::Reset() {
    std::lock_guard guard(lock);
    line = {};
    stations.clear();
    retries = 0;
    misfits = 0;
}
