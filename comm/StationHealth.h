#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "comm/TrafficFrame.h"

// The health of each station's link, counted from the frames of the traffic tap: requests sent (first
// transmissions), answers, no-answers, check-word errors, refusals, and the response time (from the
// request's first transmission to its answer or refusal). The mark of a station is the answered share
// of its last 100 exchanges that ended (answered or refused, against no answer); the 95th percentile is
// over the last 1000 response times, the mean and maximum over all since the last reset.
struct HealthFigures {
    uint64_t requests = 0;
    uint64_t answers = 0;  // answers and refusals: the drive replied
    uint64_t noAnswers = 0;
    uint64_t crcErrors = 0;
    uint64_t exceptions = 0;
    int64_t lastUs = 0;
    int64_t meanUs = 0;
    int64_t p95Us = 0;
    int64_t maxUs = 0;
    int answeredPercent = 100;  // of the last 100 exchanges that ended; 100 before any
};

class StationHealth {
public:
    static constexpr std::size_t kWindow = 100;
    static constexpr std::size_t kResponseWindow = 1000;

    void Add(const TrafficFrame& frame);
    HealthFigures Of(uint8_t station) const;
    std::vector<uint8_t> Stations() const;
    void Reset();

private:
    struct Counts {
        HealthFigures figures;
        std::deque<bool> lastEnded;       // answered (true) or not, newest at the back, at most kWindow
        std::deque<int64_t> responseUs;  // the last kResponseWindow response times
        int64_t totalUs = 0;
        uint64_t responses = 0;
    };
    std::map<uint8_t, Counts> stations;
};
