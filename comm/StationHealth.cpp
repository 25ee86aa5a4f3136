/*
 * Turns the stream of traffic frames into figures per station, with an entry created by the first
 * frame that names the station. Add bumps the counter for the verdict, then settles the send that
 * is still open, and takes a response time from an answer or refusal. CloseSend and WithdrawAnswer
 * both recompute the percentage from the same window of outcomes, so Of only has to copy it. No
 * lock is taken here: callers on different threads must do their own locking.
 */
#include "comm/StationHealth.h"

#include <algorithm>

namespace {

bool IsSend(TrafficVerdict verdict) {
    return verdict == TrafficVerdict::Request || verdict == TrafficVerdict::Resend;
}

// An early, second or stray frame is not in this list, so it leaves the send open for an answer
// that may still come.
bool IsSpoiled(TrafficVerdict verdict) {
    return verdict == TrafficVerdict::CrcError || verdict == TrafficVerdict::WrongLength ||
           verdict == TrafficVerdict::WrongStation;
}

}  // namespace

void StationHealth::CloseSend(Counts& counts, bool answered) {
    // Each send gets one outcome: once a spoiled frame has closed it, a later answer still raises
    // the answer count but no longer changes the window.
    if (!counts.sendOpen) return;
    counts.sendOpen = false;
    counts.lastSends.push_back(answered);
    if (counts.lastSends.size() > kWindow) counts.lastSends.pop_front();
    const auto yes = std::count(counts.lastSends.begin(), counts.lastSends.end(), true);
    // Whole percent, rounded down: two answered of three give 66. The push above keeps the divisor
    // from being zero.
    counts.figures.answeredPercent = static_cast<int>(yes * 100 / static_cast<long>(counts.lastSends.size()));
}

// Turns the newest answered outcome into an unanswered one, even when unanswered sends follow it:
// true, true, false becomes true, false, false, and 66 percent becomes 33. Response times already
// recorded stay.
void StationHealth::WithdrawAnswer(Counts& counts) {
    HealthFigures& figures = counts.figures;
    if (figures.answers > 0) --figures.answers;
    const auto last = std::find(counts.lastSends.rbegin(), counts.lastSends.rend(), true);
    // Also covers an empty window, which would otherwise divide by zero below.
    if (last == counts.lastSends.rend()) return;
    *last = false;
    const auto yes = std::count(counts.lastSends.begin(), counts.lastSends.end(), true);
    figures.answeredPercent = static_cast<int>(yes * 100 / static_cast<long>(counts.lastSends.size()));
}

void StationHealth::Add(const TrafficFrame& frame) {
    Counts& counts = stations[frame.station];
    HealthFigures& figures = counts.figures;
    switch (frame.verdict) {
        case TrafficVerdict::Request:
            ++figures.requests;
            break;
        case TrafficVerdict::Answer:
            ++figures.answers;
            break;
        case TrafficVerdict::Exception:
            ++figures.answers;
            ++figures.exceptions;
            break;
        case TrafficVerdict::NoAnswer:
            ++figures.noAnswers;
            break;
        case TrafficVerdict::CrcError:
            ++figures.crcErrors;
            break;
        case TrafficVerdict::Discarded:
            // The answer taken for the request was thrown away afterwards: it does not count as answered.
            WithdrawAnswer(counts);
            return;
        case TrafficVerdict::Unreliable:
            CloseSend(counts, false);
            return;
        default:
            break;
    }
    // A new send finds the one before still open only when nothing usable came for it.
    if (IsSend(frame.verdict)) {
        CloseSend(counts, false);
        // Request, resend, answer therefore leaves two outcomes, false and true, which is 50
        // percent.
        counts.sendOpen = true;
        return;
    }
    if (IsSpoiled(frame.verdict) || frame.verdict == TrafficVerdict::NoAnswer) CloseSend(counts, false);
    const bool answered = frame.verdict == TrafficVerdict::Answer || frame.verdict == TrafficVerdict::Exception;
    if (!answered) return;
    CloseSend(counts, true);
    if (!answered || frame.requestTimeUs == 0) return;
    const int64_t response = std::max<int64_t>(0, frame.timeUs - frame.requestTimeUs);
    figures.lastUs = response;
    figures.maxUs = std::max(figures.maxUs, response);
    counts.totalUs += response;
    ++counts.responses;
    figures.meanUs = counts.totalUs / static_cast<int64_t>(counts.responses);
    counts.responseUs.push_back(response);
    if (counts.responseUs.size() > kResponseWindow) counts.responseUs.pop_front();
}

HealthFigures StationHealth::Of(uint8_t station) const {
    const auto found = stations.find(station);
    // A station never heard of gets the default figures, so it shows 100 percent.
    if (found == stations.end()) return {};
    HealthFigures figures = found->second.figures;
    // The nearest-rank 95th percentile, worked out when asked rather than on every answer.
    const std::deque<int64_t>& times = found->second.responseUs;
    if (!times.empty()) {
        std::vector<int64_t> sorted(times.begin(), times.end());
        // Rounds up: 20 times give rank 19, one time gives rank 1. The rank stays between 1 and
        // the size, so rank - 1 is a valid index.
        const std::size_t rank = (sorted.size() * 95 + 99) / 100;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(rank - 1), sorted.end());
        figures.p95Us = sorted[rank - 1];
    }
    return figures;
}

std::vector<uint8_t> StationHealth::Stations() const {
    std::vector<uint8_t> list;
    for (const auto& [station, counts] : stations) list.push_back(station);
    return list;
}

void StationHealth::Reset() {
    stations.clear();
}
