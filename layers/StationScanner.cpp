#include "layers/StationScanner.h"

#include <chrono>

bool StationScanner::Valid(const Range& range) {
    return range.from >= kFirstAddress && range.to <= kLastAddress && range.from <= range.to;
}

StationScanner::Verdict StationScanner::Judge(const RegisterClient::Result& result) {
    using Outcome = RegisterClient::Outcome;
    if (result.outcome == Outcome::LinkLost) return Verdict::LinkLost;
    if (result.outcome != Outcome::NoAnswer) return Verdict::Found;
    if (result.anomaly == LineAnomaly::SecondAnswer) return Verdict::Doubled;
    if (result.anomaly != LineAnomaly::None) return Verdict::Noisy;
    if (result.misfit != AnswerMisfit::None) return Verdict::Unsure;
    return Verdict::Silent;
}

StationScanner::Outcome StationScanner::Scan(const Range& range, const std::atomic<bool>& cancel,
                                             const Progress& progress, const FoundTold& foundTold) const {
    Outcome outcome;
    const uint64_t spoiledBefore = integrity ? integrity->Total() : 0;
    for (int station = range.from; station <= range.to; ++station) {
        if (cancel.load()) {
            outcome.cancelled = true;
            break;
        }
        auto started = std::chrono::steady_clock::now();
        RegisterClient::Result result = ask(static_cast<uint32_t>(station), range.address);
        Verdict verdict = Judge(result);
        // Noise may have spoiled this one exchange only: one more try before the address is given up.
        if (verdict == Verdict::Noisy) {
            started = std::chrono::steady_clock::now();
            result = ask(static_cast<uint32_t>(station), range.address);
            verdict = Judge(result);
            if (verdict == Verdict::Noisy) verdict = Verdict::Unsure;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        ++outcome.asked;
        if (verdict == Verdict::LinkLost) {
            outcome.stoppedAt = station;
            break;
        }
        switch (verdict) {
            case Verdict::Found:
                outcome.found.push_back({station, ms, result});
                if (foundTold) foundTold(outcome.found.back());
                break;
            case Verdict::Doubled:
                outcome.doubled.push_back(station);
                break;
            case Verdict::Unsure:
                outcome.unsure.push_back({station, result.anomaly, result.misfit});
                break;
            default:
                break;
        }
        if (progress) progress(station, outcome.asked);
    }
    if (integrity) outcome.spoiledFrames = integrity->Total() - spoiledBefore;
    return outcome;
}
