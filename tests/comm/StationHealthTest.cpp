/*
 * Feeds StationHealth made-up traffic and checks the figures it gives back. An Exchange says how a
 * request ended and how long that took; Feed turns it into the sent and received frames a link
 * would record and adds them one by one on a running clock. The parameterised suite plays one list
 * of exchanges per case into a fresh StationHealth and compares the result of Of field by field.
 * Two plain tests cover the percentile's window and the separation of stations.
 */
#include <gtest/gtest.h>

#include <vector>

#include "comm/StationHealth.h"

namespace {

// One exchange's frames for a station, in the order a link records them.
struct Exchange {
    // The ending fixes how many sends an exchange makes: Answered, Refused and UntimedAnswer make
    // one, the other three add a Resend and so make two.
    enum Ending { Answered, Refused, Unanswered, CrcThenAnswered, ResentThenAnswered, UntimedAnswer };
    Ending ending;
    // Time from the first send to the closing frame, also for an exchange that ends in NoAnswer.
    int64_t responseUs;
    int times = 1;
};

void Feed(StationHealth& health, uint8_t station, const std::vector<Exchange>& exchanges) {
    // Starts away from zero because a request time of 0 is what UntimedAnswer uses for "not
    // known"; a real send must never carry it.
    int64_t clock = 1'000'000;
    auto frame = [&](TrafficVerdict verdict, int64_t timeUs, int64_t requestTimeUs) {
        TrafficFrame f;
        f.station = station;
        f.verdict = verdict;
        // NoAnswer and CrcError count as received, although a NoAnswer has no bytes behind it.
        f.direction = verdict == TrafficVerdict::Request || verdict == TrafficVerdict::Resend ? TrafficDirection::Sent
                                                                                           : TrafficDirection::Received;
        f.timeUs = timeUs;
        f.requestTimeUs = requestTimeUs;
        health.Add(f);
    };
    for (const Exchange& exchange : exchanges) {
        for (int n = 0; n < exchange.times; ++n) {
            const int64_t sent = clock;
            frame(TrafficVerdict::Request, sent, sent);
            // Measured from the first send, so the time of a resent exchange includes the wait
            // before the resend: 150000 us stays 150000, not 75000.
            const int64_t end = sent + exchange.responseUs;
            switch (exchange.ending) {
                case Exchange::Answered:
                    frame(TrafficVerdict::Answer, end, sent);
                    break;
                case Exchange::Refused:
                    frame(TrafficVerdict::Exception, end, sent);
                    break;
                case Exchange::Unanswered:
                    // The resend happens halfway but still names the first send as its request
                    // time. With 200000 us the frames lie at 0, 100000 and 200000 after the send.
                    frame(TrafficVerdict::Resend, sent + exchange.responseUs / 2, sent);
                    frame(TrafficVerdict::NoAnswer, end, sent);
                    break;
                case Exchange::CrcThenAnswered:
                    // Comes 10 us after the send, so responseUs must be above 20 for the resend at
                    // half time to follow it. With 3000 the order is 10, 1500, 3000.
                    frame(TrafficVerdict::CrcError, sent + 10, sent);
                    frame(TrafficVerdict::Resend, sent + exchange.responseUs / 2, sent);
                    frame(TrafficVerdict::Answer, end, sent);
                    break;
                case Exchange::ResentThenAnswered:
                    frame(TrafficVerdict::Resend, sent + exchange.responseUs / 2, sent);
                    frame(TrafficVerdict::Answer, end, sent);
                    break;
                case Exchange::UntimedAnswer:
                    // The answer counts, but with request time 0 there is nothing to measure from,
                    // so the time figures stay at 0.
                    frame(TrafficVerdict::Answer, end, 0);
                    break;
            }
            // The gap puts the next request after the end of this exchange, so times in one call
            // keep rising.
            clock = end + 1000;
        }
    }
}

struct HealthCase {
    const char* name;
    std::vector<Exchange> exchanges;
    HealthFigures expected;
};

class StationHealthFigures : public ::testing::TestWithParam<HealthCase> {};

TEST_P(StationHealthFigures, CountsAndTimesTheExchanges) {
    StationHealth health;
    Feed(health, 5, GetParam().exchanges);
    const HealthFigures got = health.Of(5);
    const HealthFigures& want = GetParam().expected;
    EXPECT_EQ(got.requests, want.requests);
    EXPECT_EQ(got.answers, want.answers);
    EXPECT_EQ(got.noAnswers, want.noAnswers);
    EXPECT_EQ(got.crcErrors, want.crcErrors);
    EXPECT_EQ(got.exceptions, want.exceptions);
    EXPECT_EQ(got.lastUs, want.lastUs);
    EXPECT_EQ(got.meanUs, want.meanUs);
    EXPECT_EQ(got.p95Us, want.p95Us);
    EXPECT_EQ(got.maxUs, want.maxUs);
    // Answers per send, resends included: one answer in three sends gives 33.
    EXPECT_EQ(got.answeredPercent, want.answeredPercent);
}

// Twenty answers taking 1 ms to 20 ms: the 95th percentile by nearest rank is the 19th.
std::vector<Exchange> Ramp() {
    std::vector<Exchange> ramp;
    // The times add up to 210 ms, which over 20 answers gives the mean of 10500 us; the last one
    // is also the maximum.
    for (int ms = 1; ms <= 20; ++ms) ramp.push_back({Exchange::Answered, ms * 1000});
    return ramp;
}

// The arguments follow the member order of HealthFigures, because the aggregate below is filled by
// position. Swapping two of the same type would still compile.
HealthFigures Figures(uint64_t requests, uint64_t answers, uint64_t noAnswers, uint64_t crcErrors,
                      uint64_t exceptions, int64_t lastUs, int64_t meanUs, int64_t p95Us, int64_t maxUs,
                      int percent) {
    return HealthFigures{requests, answers, noAnswers, crcErrors, exceptions, lastUs, meanUs, p95Us, maxUs, percent};
}

// The share looks at the last hundred sends, not exchanges. After an outage of 30 unanswered
// exchanges, 60 of those sends are failures and 40 are older answers, hence 40 percent. With
// nothing recorded the share is 100. Case names become test names, so they must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationHealthFigures,
    ::testing::Values(
        HealthCase{"NothingYet", {}, Figures(0, 0, 0, 0, 0, 0, 0, 0, 0, 100)},
        HealthCase{"OneAnswer", {{Exchange::Answered, 1500}}, Figures(1, 1, 0, 0, 0, 1500, 1500, 1500, 1500, 100)},
        HealthCase{"RefusalIsAReplyAndAnException",
                   {{Exchange::Refused, 800}},
                   Figures(1, 1, 0, 0, 1, 800, 800, 800, 800, 100)},
        HealthCase{"NoAnswerLeavesTheTimesAlone",
                   {{Exchange::Answered, 2000}, {Exchange::Unanswered, 200000}},
                   Figures(2, 1, 1, 0, 0, 2000, 2000, 2000, 2000, 33)},
        // The first send went unanswered, its resend was answered.
        HealthCase{"ResendIsNoNewRequestAndTimesFromTheFirstSend",
                   {{Exchange::ResentThenAnswered, 150000}},
                   Figures(1, 1, 0, 0, 0, 150000, 150000, 150000, 150000, 50)},
        HealthCase{"SpoiledAnswerCountsItsSendUnansweredAndTheResendRecovers",
                   {{Exchange::CrcThenAnswered, 3000}},
                   Figures(1, 1, 0, 1, 0, 3000, 3000, 3000, 3000, 50)},
        HealthCase{"AnswerWithoutItsRequestTimeIsNotTimed",
                   {{Exchange::UntimedAnswer, 3000}},
                   Figures(1, 1, 0, 0, 0, 0, 0, 0, 0, 100)},
        // The unanswered exchange sent twice.
        HealthCase{"ThreeOfFiveSendsAnswered",
                   {{Exchange::Answered, 1000, 3}, {Exchange::Unanswered, 100000}},
                   Figures(4, 3, 1, 0, 0, 1000, 1000, 1000, 1000, 60)},
        HealthCase{"PercentileMeanAndMaximum", Ramp(), Figures(20, 20, 0, 0, 0, 20000, 10500, 19000, 20000, 100)},
        HealthCase{"AnsweredShareIsOfTheLastHundredOnly",
                   {{Exchange::Unanswered, 1000, 100}, {Exchange::Answered, 1000, 100}},
                   Figures(200, 100, 100, 0, 0, 1000, 1000, 1000, 1000, 100)},
        HealthCase{"AnsweredShareAfterAnOutage",
                   {{Exchange::Answered, 1000, 150}, {Exchange::Unanswered, 1000, 30}},
                   Figures(180, 150, 30, 0, 0, 1000, 1000, 1000, 1000, 40)}),
    [](const auto& info) { return info.param.name; });

TEST(StationHealth, PercentileIsOfTheLastThousandResponsesAndTheMeanOfAll) {
    StationHealth health;
    // 1000 slow answers, then 1000 fast ones: the slow ones have left the percentile's window, not the mean.
    Feed(health, 1, {{Exchange::Answered, 9000, 1000}, {Exchange::Answered, 1000, 1000}});
    const HealthFigures figures = health.Of(1);
    EXPECT_EQ(figures.p95Us, 1000);
    // (1000 x 9000 + 1000 x 1000) / 2000 = 5000, so the slow half still counts here and in the
    // maximum.
    EXPECT_EQ(figures.meanUs, 5000);
    EXPECT_EQ(figures.maxUs, 9000);
}

TEST(StationHealth, StationsAreCountedApartAndResetClearsThem) {
    StationHealth health;
    Feed(health, 2, {{Exchange::Answered, 1000}});
    Feed(health, 1, {{Exchange::Unanswered, 1000, 2}});
    // Station 2 was fed first, yet the list comes back in ascending order.
    EXPECT_EQ(health.Stations(), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(health.Of(1).noAnswers, 2u);
    EXPECT_EQ(health.Of(1).answers, 0u);
    // Two unanswered exchanges make four sends without an answer, which is 0, unlike the 100 of a
    // station without traffic.
    EXPECT_EQ(health.Of(1).answeredPercent, 0);
    EXPECT_EQ(health.Of(2).answers, 1u);
    EXPECT_EQ(health.Of(3).requests, 0u) << "a station never heard of has no figures";
    health.Reset();
    EXPECT_TRUE(health.Stations().empty());
    EXPECT_EQ(health.Of(2).answers, 0u);
}

}  // namespace
