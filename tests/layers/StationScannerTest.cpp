/*
 * Checks StationScanner, which asks a range of bus addresses one after another and sorts what
 * comes back. The scanner knows the bus only through a function it is given, so the tests swap
 * what lies behind it: a table in memory, a RegisterClient on a scripted link, and a
 * RegisterClient on a serial link to a simulated line. The first group covers ranges, callbacks,
 * cancelling and a lost link. The scripted group adds the link's integrity record, from which the
 * scanner decides whether to ask again, list, or doubt an address.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "comm/LineIntegrity.h"
#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "comm/ThreadReporter.h"
#include "layers/StationScanner.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/SimulatedLine.h"

namespace {
using Outcome = RegisterClient::Outcome;

// A bus whose stations reply as the table says; every other address stays silent. Keeps the addresses
// asked, in order.
struct FakeBus {
    // A station missing here gets a default Result, which the scan must take as silence.
    std::map<uint32_t, RegisterClient::Result> replies;
    std::vector<uint32_t> asked;
    // Holds the latest register only, unlike the list of stations.
    uint32_t registerAsked = 0;

    // The returned function keeps a pointer to this bus, so the bus must outlive it and stay in
    // place. The state lives in the bus, so several functions made from it add to the same list.
    StationScanner::Ask Asker() {
        return [this](uint32_t station, uint32_t address) {
            asked.push_back(station);
            registerAsked = address;
            const auto it = replies.find(station);
            return it == replies.end() ? RegisterClient::Result{} : it->second;
        };
    }
};

RegisterClient::Result Reply(Outcome outcome, int exceptionCode = 0) {
    RegisterClient::Result result;
    result.outcome = outcome;
    result.exceptionCode = exceptionCode;
    return result;
}

// Keeps the order of the finds, so comparing the result also checks that they come in ascending
// address order.
std::vector<int> Stations(const StationScanner::Outcome& outcome) {
    std::vector<int> stations;
    for (const auto& found : outcome.found) stations.push_back(found.station);
    return stations;
}

// Both ends of the range are included: 3 to 9 means seven addresses.
struct RangeCase {
    const char* name;
    int from;
    int to;
    std::vector<int> found;
};

class StationScannerRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(StationScannerRange, FindsTheStationsThatReplyWithinTheRange) {
    FakeBus bus;
    // An exception or a refusal shows a drive as well as an answer does.
    bus.replies = {{3, Reply(Outcome::Answered)},
                   {7, Reply(Outcome::Exception, 2)},
                   {9, Reply(Outcome::Refused)},
                   {247, Reply(Outcome::Answered)}};
    const std::atomic<bool> cancel{false};
    std::vector<int> progress;
    const auto outcome = StationScanner(bus.Asker())
                             .Scan({GetParam().from, GetParam().to, 0x0100}, cancel,
                                   [&](int station, int done) {
                                       // The second argument counts addresses finished, starting
                                       // at 1: in the range 3 to 9, station 7 comes with 5. Silent
                                       // addresses are reported too, which is why the number of
                                       // calls must equal the number asked.
                                       EXPECT_EQ(done, station - GetParam().from + 1);
                                       progress.push_back(station);
                                   });
    EXPECT_EQ(Stations(outcome), GetParam().found);
    EXPECT_EQ(bus.registerAsked, 0x0100u);
    EXPECT_EQ(outcome.asked, GetParam().to - GetParam().from + 1);
    EXPECT_EQ(static_cast<int>(progress.size()), outcome.asked);
    // Zero means the link did not break off the scan; it cannot be confused with a station, since
    // valid addresses start at 1.
    EXPECT_EQ(outcome.stoppedAt, 0);
    EXPECT_FALSE(outcome.cancelled);
}

// Stations 3 and 9 sit exactly on the ends of the second range, so a bound that is off by one
// loses a find. The range 4 to 6 lies between two drives and must give an empty list, not an
// error.
INSTANTIATE_TEST_SUITE_P(Ranges, StationScannerRange,
                         ::testing::Values(RangeCase{"OneToTen", 1, 10, {3, 7, 9}},
                                           RangeCase{"RangeEndsAreAsked", 3, 9, {3, 7, 9}},
                                           RangeCase{"InsideTheGaps", 4, 6, {}},
                                           RangeCase{"OneAddress", 7, 7, {7}},
                                           RangeCase{"WholeBus", 1, 247, {3, 7, 9, 247}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StationScanner, KeepsTheKindOfReplyAndTellsEachFindAsItComes) {
    FakeBus bus;
    bus.replies = {{2, Reply(Outcome::Exception, 2)}, {4, Reply(Outcome::Refused)}};
    const std::atomic<bool> cancel{false};
    std::vector<int> told;
    // The empty braces pass no progress callback, which Scan has to accept while still telling
    // each find.
    const auto outcome = StationScanner(bus.Asker()).Scan({1, 5, 0}, cancel, {}, [&](const auto& found) {
        told.push_back(found.station);
    });
    ASSERT_EQ(outcome.found.size(), 2u);
    EXPECT_EQ(outcome.found[0].reply.outcome, Outcome::Exception);
    EXPECT_EQ(outcome.found[0].reply.exceptionCode, 2);
    EXPECT_EQ(outcome.found[1].reply.outcome, Outcome::Refused);
    // The fake bus replies at once, so only a lower bound can be checked.
    EXPECT_GE(outcome.found[0].responseMs, 0.0);
    EXPECT_EQ(told, (std::vector<int>{2, 4}));
}

TEST(StationScanner, CancelStopsBetweenAddresses) {
    FakeBus bus;
    bus.replies = {{3, Reply(Outcome::Answered)}, {7, Reply(Outcome::Answered)}};
    std::atomic<bool> cancel{false};
    // Cancelled while station 4 is being asked: its exchange ends, no further address is asked.
    const auto outcome = StationScanner([&](uint32_t station, uint32_t address) {
                             // Sets the flag from inside the exchange, so the test needs no second
                             // thread and always cancels at the same address.
                             if (station == 4) cancel = true;
                             return bus.Asker()(station, address);
                         }).Scan({1, 10, 0}, cancel);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(bus.asked, (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(Stations(outcome), std::vector<int>{3});
    // A cancelled scan leaves this at zero, so callers can tell it from a lost link, which puts
    // the address here.
    EXPECT_EQ(outcome.stoppedAt, 0);
}

TEST(StationScanner, ALostLinkEndsTheScanAtItsAddressKeepingWhatWasFound) {
    FakeBus bus;
    bus.replies = {{2, Reply(Outcome::Answered)}, {5, Reply(Outcome::LinkLost)}, {7, Reply(Outcome::Answered)}};
    const std::atomic<bool> cancel{false};
    std::vector<int> progress;
    const auto outcome =
        StationScanner(bus.Asker()).Scan({1, 10, 0}, cancel, [&](int station, int) { progress.push_back(station); });
    // Unlike an exception or a refusal, a lost link says nothing about the station: 5 is not
    // listed, and 7 is never reached.
    EXPECT_EQ(outcome.stoppedAt, 5);
    EXPECT_EQ(Stations(outcome), std::vector<int>{2});
    EXPECT_EQ(bus.asked.back(), 5u);
    // The address the link was lost at was not scanned.
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4}));
}

// Valid bounds are 1 to 247 with the start not above the end; equal ends make a range of one
// address.
TEST(StationScanner, RangesOutsideTheBusOrBackwardsAreNotValid) {
    EXPECT_TRUE(StationScanner::Valid({1, 247, 0}));
    EXPECT_TRUE(StationScanner::Valid({9, 9, 0}));
    EXPECT_FALSE(StationScanner::Valid({0, 10, 0}));
    EXPECT_FALSE(StationScanner::Valid({1, 248, 0}));
    EXPECT_FALSE(StationScanner::Valid({10, 9, 0}));
}

namespace {
using namespace scripted_link;

// Reduces an unsure entry to the parts a script can foretell, and gives them the equality that
// comparing vectors needs.
struct UnsureSeen {
    int station;
    LineAnomaly anomaly;
    AnswerMisfit misfit;
    bool operator==(const UnsureSeen& other) const {
        return station == other.station && anomaly == other.anomaly && misfit == other.misfit;
    }
};

// One script for a scan of stations 1 to 8. The posts of a station are listed in the order of its
// tries, and the spoiled frames are summed over the whole scan, so noise on both tries of one
// address gives 2.
struct ScriptCase {
    const char* name;
    std::map<int, std::vector<Post>> script;
    std::vector<int> found;
    std::vector<int> doubled;
    std::vector<UnsureSeen> unsure;
    std::map<int, int> tries;  // addresses asked more than once
    uint64_t spoiledFrames;
};

class StationScannerOnScriptedLink : public ::testing::TestWithParam<ScriptCase> {};
}  // namespace

TEST_P(StationScannerOnScriptedLink, ListsOnlyCleanAnswersAndTellsWhatSpoiledTheRest) {
    const ScriptCase& c = GetParam();
    // Declared before the client, which works on this link and its request queue, so that it is
    // destroyed after it.
    ScriptedLink link(c.script);
    RegisterClient client(link, link.requests, {50, 0, true});
    const std::atomic<bool> cancel{false};
    const auto outcome =
        StationScanner([&](uint32_t station, uint32_t address) { return client.Read(station, address, 1); },
                       link.integrity)
            .Scan({1, 8, 0x0100}, cancel);
    EXPECT_EQ(Stations(outcome), c.found);
    EXPECT_EQ(outcome.doubled, c.doubled);
    std::vector<UnsureSeen> unsure;
    for (const auto& u : outcome.unsure) unsure.push_back({u.station, u.anomaly, u.misfit});
    EXPECT_TRUE(unsure == c.unsure) << unsure.size() << " unsure addresses";
    EXPECT_EQ(outcome.spoiledFrames, c.spoiledFrames);
    // A scan can be doubtful without a spoiled frame: an answer from another station leaves the
    // count at 0 but adds an unsure address. It also stays doubtful when a second try came out
    // clean.
    EXPECT_EQ(outcome.MayBeIncomplete(), c.spoiledFrames > 0 || !c.unsure.empty() || !c.doubled.empty());
    // Counts addresses, not exchanges: with one address asked twice there are nine exchanges, but
    // still 8 here.
    EXPECT_EQ(outcome.asked, 8);
    for (int station = 1; station <= 8; ++station) {
        const auto expected = c.tries.find(station);
        // An address not named in the table must have been asked exactly once, so a needless
        // second try fails the case.
        EXPECT_EQ(link.tries[station], expected == c.tries.end() ? 1 : expected->second) << "station " << station;
    }
}

// The cases fix when an address is asked again. A second answer or a misfitting one settles it on
// the first try, while a spoiled, stray or late frame earns one more try. The last try then
// decides: clean is listed, silent is dropped, a second answer counts as doubled, and anything
// else spoiled is unsure.
INSTANTIATE_TEST_SUITE_P(
    Records, StationScannerOnScriptedLink,
    ::testing::Values(
        ScriptCase{"CleanLine", {{2, {CleanAnswer}}, {5, {ExceptionAnswer}}}, {2, 5}, {}, {}, {}, 0},
        // Two drives at one address: a second answer every time; not listed, told apart.
        ScriptCase{"TwoDrivesAtOneAddress",
                   {{2, {CleanAnswer}}, {4, {Spoiled(LineAnomaly::SecondAnswer)}}},
                   {2},
                   {4},
                   {},
                   {},
                   1},
        // Noise spoiled the first try only: the second is clean and the drive is listed.
        ScriptCase{"NoiseOnceThenClean",
                   {{3, {Spoiled(LineAnomaly::SpoiledFrame), CleanAnswer}}},
                   {3},
                   {},
                   {},
                   {{3, 2}},
                   1},
        // Noise both times: given up and named among the unsure, with what spoiled the last try.
        ScriptCase{"NoiseTwice",
                   {{3, {Spoiled(LineAnomaly::SpoiledFrame), Spoiled(LineAnomaly::StrayFrame)}}},
                   {},
                   {},
                   {{3, LineAnomaly::StrayFrame, AnswerMisfit::None}},
                   {{3, 2}},
                   2},
        // Another master's frames spoiled an empty address; asked again, it is silent: nothing there.
        ScriptCase{"StrayFrameThenSilence",
                   {{6, {Spoiled(LineAnomaly::StrayFrame), Silence}}},
                   {},
                   {},
                   {},
                   {{6, 2}},
                   1},
        // A second answer on the second try: two drives may answer there.
        ScriptCase{"NoiseThenSecondAnswer",
                   {{7, {Spoiled(LineAnomaly::LateAnswer), Spoiled(LineAnomaly::SecondAnswer)}}},
                   {},
                   {7},
                   {},
                   {{7, 2}},
                   2},
        // Another station answered the request: a well-formed frame, but not the asked drive's.
        ScriptCase{"AnsweredByAnotherStation",
                   {{1, {CleanAnswer}}, {8, {Misfitting(AnswerMisfit::OtherStation)}}},
                   {1},
                   {},
                   {{8, LineAnomaly::None, AnswerMisfit::OtherStation}},
                   {},
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

// The real road: the serial link to a simulated bus of stations 1 and 2; the silent addresses time out.
TEST(StationScannerOnSimulator, FindsTheSimulatedStationsAndPassesTheSilentOnes) {
    // The simulated line and the serial card must use the same port number to meet.
    constexpr int kPort = 8;
    SimulatedLine line(kPort);
    LinkStack context;
    context.StartExchange();
    context.serialCard->SetPort(kPort);
    context.serialCard->SetBaudRate(115200);
    ASSERT_TRUE(context.serialCard->Open());
    // Works on the thread and queue owned by the context, so the context has to outlive it.
    RegisterClient client(*context.exchangeThread, *context.requestQueue, {100, 1, true});
    const std::atomic<bool> cancel{false};
    // No integrity record is passed here, so this also covers the scanner working from the replies
    // alone.
    const auto outcome =
        StationScanner([&](uint32_t station, uint32_t address) { return client.Read(station, address, 1); })
            .Scan({1, 4, 0x0100}, cancel);
    EXPECT_EQ(Stations(outcome), (std::vector<int>{1, 2}));
    // The silent stations 3 and 4 count as asked.
    EXPECT_EQ(outcome.asked, 4);
    for (const auto& found : outcome.found) EXPECT_EQ(found.reply.outcome, Outcome::Answered);
}

}  // namespace
