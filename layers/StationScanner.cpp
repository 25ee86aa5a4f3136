/*
 * Sweeps a bus by calling ask for one address after another and collects the repliers in an
 * Outcome, which also tells whether the sweep was cancelled or lost its link. Scan runs on the
 * calling thread and takes the range as given; checking it with Valid is up to the caller.
 */
#include "layers/StationScanner.h"

#include <chrono>

bool StationScanner::Valid(const Range& range) {
    return range.from >= kFirstAddress && range.to <= kLastAddress && range.from <= range.to;
}

StationScanner::Outcome StationScanner::Scan(const Range& range, const std::atomic<bool>& cancel,
                                             const Progress& progress, const FoundTold& foundTold) const {
    Outcome outcome;
    for (int station = range.from; station <= range.to; ++station) {
        if (cancel.load()) {
            outcome.cancelled = true;
            break;
        }
        const auto started = std::chrono::steady_clock::now();
        const RegisterClient::Result result = ask(static_cast<uint32_t>(station), range.address);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        ++outcome.asked;
        // The station at which the link fails counts in asked, but gets no found entry and no
        // progress call.
        if (result.outcome == RegisterClient::Outcome::LinkLost) {
            outcome.stoppedAt = station;
            break;
        }
        if (result.outcome != RegisterClient::Outcome::NoAnswer) {
            outcome.found.push_back({station, ms, result});
            // The reference points into outcome.found, and a later push_back may move the entries,
            // so a callback that keeps the result must copy it.
            if (foundTold) foundTold(outcome.found.back());
        }
        if (progress) progress(station, outcome.asked);
    }
    return outcome;
}
