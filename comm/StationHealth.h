#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "comm/TrafficFrame.h"

// The health of each station's link, counted from the frames of the traffic tap: requests sent (first
// transmissions), answers, no-answers, check-word errors, refusals, and the response time (from the
// request's first transmission to its answer or refusal). The mark of a station is the answered share
// of the last 100 frames sent to it, first sends and resends alike: a send counts as answered when an
// answer or refusal came for it, and as unanswered when a spoiled frame came instead (bad check word,
// wrong length or station), a resend followed, or the exchange ended without an answer. So a drive whose
// every third answer arrives spoiled shows about 67 even when each resend recovers the value. The 95th
// percentile is over the last 1000 response times, the mean and maximum over all since the last reset.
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
    int answeredPercent = 100;  // of the last 100 sends whose outcome is known; 100 before any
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
        std::deque<bool> lastSends;  // answered (true) or not, newest at the back, at most kWindow
        bool sendOpen = false;       // a send whose outcome has not come yet
        std::deque<int64_t> responseUs;  // the last kResponseWindow response times
        int64_t totalUs = 0;
        uint64_t responses = 0;
    };
    static void CloseSend(Counts& counts, bool answered);
    // An answer counted for the station was thrown away by the link: it no longer counts as answered.
    static void WithdrawAnswer(Counts& counts);

    std::map<uint8_t, Counts> stations;
};
