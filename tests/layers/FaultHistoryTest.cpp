// The fault history: which reads of a fault code count as changes, how they read, its bound, and its use
// from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "layers/FaultHistory.h"

namespace {

// Codes 3 and 8 have a text, one plain ASCII and one not. A code other than 0 that is missing from
// the map takes the unknown text with its number in place of %1.
FaultWording Wording() {
    FaultWording wording;
    wording.texts = {{3, "Overcurrent at constant speed"}, {8, "加速过电流"}};
    wording.cleared = "Fault cleared";
    wording.unknown = "Unknown fault code %1";
    return wording;
}

// Keeps the order of Entries(), oldest first, so a test can compare a whole history with a plain
// list of codes.
std::vector<uint16_t> Codes(const FaultHistory& history) {
    std::vector<uint16_t> codes;
    for (const FaultEntry& entry : history.Entries()) codes.push_back(entry.code);
    return codes;
}

// The reads all go to one station in this order; code 0 means no fault. The name becomes part of
// the test's name, so it must be unique and made of letters, digits or underscores.
struct ChangeCase {
    const char* name;
    std::vector<uint16_t> reads;
    std::vector<uint16_t> recorded;
};

class FaultChanges : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(FaultChanges, OnlyChangesAreRecorded) {
    FaultHistory history;
    const FaultWording wording = Wording();
    int64_t time = 1000;
    for (uint16_t code : GetParam().reads) history.Observe(1, code, time++, wording);
    EXPECT_EQ(Codes(history), GetParam().recorded);
}

// A station starts out as if it had read 0, so {0, 0, 5} records only 5. In {3, 3, 3, 0, 0} the
// first 3 is a change, the next two repeat it, the first 0 records the clearing and the last 0
// repeats that, leaving {3, 0}.
INSTANTIATE_TEST_SUITE_P(
    Reads, FaultChanges,
    ::testing::Values(ChangeCase{"FirstReadWithoutFaultIsNoChange", {0, 0, 5}, {5}},
                      ChangeCase{"FirstReadOfAFaultCounts", {3}, {3}},
                      ChangeCase{"RepeatedReadsCountOnce", {3, 3, 3, 0, 0}, {3, 0}},
                      ChangeCase{"FaultToFaultAndBack", {3, 7, 0, 7}, {3, 7, 0, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FaultHistory, EntriesCarryTimeStationCodeAndText) {
    FaultHistory history;
    const FaultWording wording = Wording();
    EXPECT_TRUE(history.Observe(2, 3, 1700000000123, wording));
    // Code 0 is recorded here because station 2 last read 3; the entry takes the cleared text.
    EXPECT_TRUE(history.Observe(2, 0, 1700000000456, wording));
    EXPECT_TRUE(history.Observe(5, 8, 1700000000789, wording));
    EXPECT_TRUE(history.Observe(5, 42, 1700000000999, wording));
    const std::vector<FaultEntry> entries = history.Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].sequence, 1u);
    EXPECT_EQ(entries[0].timeMs, 1700000000123);
    EXPECT_EQ(entries[0].station, 2);
    EXPECT_EQ(entries[0].text, "Overcurrent at constant speed");
    EXPECT_EQ(entries[1].text, "Fault cleared");
    EXPECT_EQ(entries[2].station, 5);
    EXPECT_EQ(entries[2].text, "加速过电流");
    EXPECT_EQ(entries[3].text, "Unknown fault code 42");
    EXPECT_EQ(entries[3].sequence, 4u);
}

TEST(FaultHistory, StationsChangeEachOnTheirOwn) {
    FaultHistory history;
    const FaultWording wording = Wording();
    EXPECT_FALSE(history.Observe(1, 0, 1, wording));
    EXPECT_TRUE(history.Observe(2, 3, 2, wording));
    // Station 1 reads 3 too: a change of station 1, though station 2 read 3 last.
    EXPECT_TRUE(history.Observe(1, 3, 3, wording));
    // Station 2 is compared with its own last read, 3, and not with the read of station 1 in
    // between, so four reads leave two entries.
    EXPECT_FALSE(history.Observe(2, 3, 4, wording));
    EXPECT_EQ(history.Size(), 2u);
}

TEST(FaultHistory, KeepsTheNewestEntriesUpToItsBound) {
    FaultHistory history(3);
    const FaultWording wording = Wording();
    // Starting at 1 makes each read a change. With room for three, codes 1 and 2 drop out, and the
    // rest keep the sequence numbers 3 to 5 they were given when recorded.
    for (uint16_t code = 1; code <= 5; ++code) history.Observe(1, code, code, wording);
    const std::vector<FaultEntry> entries = history.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.front().sequence, 3u);
    EXPECT_EQ(entries.front().code, 3);
    EXPECT_EQ(entries.back().sequence, 5u);
    EXPECT_EQ(FaultHistory::kCapacity, 1000u);
}

// The history counts what it dropped to stay within its bound, so the list can say so; a clear starts over.
TEST(FaultHistory, CountsTheOlderEntriesItDropped) {
    struct Case {
        const char* name;
        uint16_t changes;
        uint64_t dropped;
    };
    const Case cases[] = {{"WithinTheBound", 3, 0}, {"OneOver", 4, 1}, {"ManyOver", 200, 197}};
    const FaultWording wording = Wording();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultHistory history(3);
        for (uint16_t change = 1; change <= c.changes; ++change) history.Observe(1, change, change, wording);
        EXPECT_EQ(history.Dropped(), c.dropped);
        // Each change is either still listed or counted as dropped: 200 changes with a bound of 3
        // give 3 + 197.
        EXPECT_EQ(history.Size() + history.Dropped(), c.changes);
        history.Clear();
        EXPECT_EQ(history.Dropped(), 0u);
    }
}

TEST(FaultHistory, ClearEmptiesTheListButAStandingFaultIsNotRecordedAgain) {
    FaultHistory history;
    const FaultWording wording = Wording();
    history.Observe(1, 3, 1, wording);
    const uint64_t before = history.Version();
    history.Clear();
    EXPECT_NE(history.Version(), before);
    EXPECT_EQ(history.Size(), 0u);
    // Clear() empties the list but keeps each station's last code, so a repeated 3 is still no
    // change, while the 0 after it is one.
    EXPECT_FALSE(history.Observe(1, 3, 2, wording));
    EXPECT_TRUE(history.Observe(1, 0, 3, wording));
    const std::vector<FaultEntry> entries = history.Entries();
    ASSERT_EQ(entries.size(), 1u);
    // Numbers go on counting after a clear.
    EXPECT_EQ(entries[0].sequence, 2u);
}

TEST(FaultHistory, WritersAndReadersAtOnce) {
    constexpr int kStations = 4;
    constexpr int kChanges = 2000;
    FaultHistory history(500);
    const FaultWording wording = Wording();
    std::atomic<bool> writing{true};
    std::vector<std::thread> writers;
    for (int station = 1; station <= kStations; ++station) {
        // The station is captured by value because the loop variable moves on while the thread
        // runs. Each writer has a station of its own, so the others cannot disturb its alternation
        // and all its reads count as changes.
        writers.emplace_back([&, station] {
            // Every read differs from the last: 1, 2, 1, 2, ...
            for (int i = 0; i < kChanges; ++i) history.Observe(station, static_cast<uint16_t>(1 + i % 2), i, wording);
        });
    }
    std::thread reader([&] {
        while (writing.load()) {
            const std::vector<FaultEntry> entries = history.Entries();
            ASSERT_LE(entries.size(), 500u);
            // Sequence numbers must rise strictly in each snapshot, even one taken between two
            // writes. A failed assertion here ends only the reader's lambda; the test goes on to
            // join the writers.
            for (std::size_t i = 1; i < entries.size(); ++i) ASSERT_LT(entries[i - 1].sequence, entries[i].sequence);
        }
    });
    for (std::thread& writer : writers) writer.join();
    // Cleared only after the writers are joined, so the reader can overlap all their writes;
    // without it the join below would never return.
    writing = false;
    reader.join();
    const std::vector<FaultEntry> entries = history.Entries();
    ASSERT_EQ(entries.size(), 500u);
    // 4 stations with 2000 changes each give 8000 as the last number, so no change was lost or
    // numbered twice, though only 500 entries remain.
    EXPECT_EQ(entries.back().sequence, static_cast<uint64_t>(kStations * kChanges));
}

TEST(FaultHistory, CsvHasAHeaderQuotedUtf8TextsAndCrLf) {
    FaultEntry first{1, 0, 2, 8, "加速过电流"};
    FaultEntry second{2, 1500, 12, 42, "Say \"hi\", then stop"};
    const std::string csv = FaultCsvText({first, second});
    // The sequence number is not exported. Texts stand in quotes, which protects the comma in the
    // second one, and each quote inside a text is doubled.
    const std::string expected = "time,station,code,text\r\n" + FaultTimeText(0) + ",2,8,\"加速过电流\"\r\n" +
                                 FaultTimeText(1500) + ",12,42,\"Say \"\"hi\"\", then stop\"\r\n";
    EXPECT_EQ(csv, expected);
    // The time keeps its milliseconds.
    EXPECT_EQ(FaultTimeText(1500).substr(FaultTimeText(1500).size() - 6), "01.500");
}

}  // namespace
