/*
 * Exercises the list of monitor groups and then the sampling context, both without a layer thread
 * or a link. The groups take their lock from outside, so the fixture owns a recursive mutex and
 * hands it over at construction. The group tests change the list by id or by station and judge it
 * mostly through snapshots; one lets a second thread add and remove while the main thread walks
 * the list. The context tests write blocks, channel pairs and steps and read back where they
 * landed, including numbers out of range that must leave no trace.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "layers/MonitorGroups.h"
#include "layers/SamplingContext.h"

namespace {

class MonitorGroupsTest : public ::testing::Test {
protected:
    // Adds a group with one state row and two value rows, row 0 ticked and row 1 not, and returns
    // its id.
    int AddGroup(int32_t station) {
        return groups.Add(station, {{0x3000, 0x0004, 1}}, {{0x3001, true}, {0x3002, false}});
    }

    // Declared above the groups because they are constructed with it.
    std::recursive_mutex monitorLock;
    MonitorGroups groups{monitorLock};
};

TEST_F(MonitorGroupsTest, GroupsKeepTheirOrderAndIdsAreNeverReused) {
    const int first = AddGroup(1);
    const int second = AddGroup(2);
    EXPECT_NE(first, second);
    ASSERT_TRUE(groups.Remove(second));
    const int third = AddGroup(2);
    // An id still held for the removed group must not hit its successor, even one for the same
    // station; the second Remove below therefore finds nothing.
    EXPECT_NE(third, second);
    const auto snapshot = groups.Snapshot();
    ASSERT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(snapshot[0].id, first);
    EXPECT_EQ(snapshot[1].id, third);
    EXPECT_EQ(snapshot[1].valueRows.size(), 2u);
    EXPECT_FALSE(groups.Remove(second));
}

TEST_F(MonitorGroupsTest, RemovingAStationTakesAllItsGroups) {
    AddGroup(1);
    AddGroup(2);
    AddGroup(1);
    AddGroup(2);
    EXPECT_EQ(groups.RemoveStation(2), 2);
    ASSERT_EQ(groups.Count(), 2u);
    for (const auto& group : groups.Snapshot()) EXPECT_EQ(group.station, 1);
    groups.RemoveAll();
    EXPECT_EQ(groups.Count(), 0u);
}

TEST_F(MonitorGroupsTest, PollingIsTickedPerValueRow) {
    const int id = AddGroup(1);
    EXPECT_TRUE(groups.SetPolled(id, 1, true));
    EXPECT_TRUE(groups.SetPolled(id, 0, false));
    // Rows 0 and 1 exist, so 2 is out of range. An unknown id is refused in the same way, and
    // neither call changes a row.
    EXPECT_FALSE(groups.SetPolled(id, 2, true));
    EXPECT_FALSE(groups.SetPolled(id + 100, 0, true));
    const auto rows = groups.Snapshot()[0].valueRows;
    EXPECT_FALSE(rows[0].polled);
    EXPECT_TRUE(rows[1].polled);
}

// A walk under the monitor lock never sees a group half removed, whatever another thread adds and removes.
TEST_F(MonitorGroupsTest, WalksAreSafeAgainstConcurrentRemoval) {
    std::atomic<bool> done{false};
    std::thread changer([&] {
        for (int i = 0; i < 2000; ++i) {
            // Stations run 1, 2, 3 in turn. Groups added at an odd i stay unless station 2 is
            // swept, so i = 3 leaves one for station 1 and the final count cannot be zero.
            const int id = AddGroup(i % 3 + 1);
            groups.SetPolled(id, 1, true);
            if (i % 2 == 0) groups.Remove(id);
            if (i % 50 == 0) groups.RemoveStation(2);
        }
        // Set last, so the walks below go on until the changes are over.
        done = true;
    });
    std::size_t rowsSeen = 0;
    while (!done) {
        groups.ForEach([&](const MonitorGroup& group) {
            // The total is not checked. Reading the rows is the point, as it touches the memory
            // that a removal on the other thread would free.
            for (const auto& row : group.valueRows) rowsSeen += row.registerAddress != 0 ? 1 : 0;
        });
    }
    changer.join();
    EXPECT_GT(groups.Count(), 0u);
}

TEST(SamplingContextTest, BlocksLandInTheirChannelAndPlace) {
    SamplingContext context;
    std::array<uint16_t, SamplingContext::kBlockSamples> values{};
    for (int i = 0; i < SamplingContext::kBlockSamples; ++i) values[i] = static_cast<uint16_t>(0xFFF0 + i);
    // Channels and blocks count from 1 and the samples from 0, so channel 3, block 25 fills
    // samples[2] from (25 - 1) * 10 = 240 to 249.
    context.StoreBlock(3, 25, values);
    context.StoreBlock(5, 1, values);   // no such channel
    context.StoreBlock(1, 26, values);  // no such block
    const SamplingSamples samples = context.Samples();
    EXPECT_EQ(samples[2][240], 0xFFF0);
    EXPECT_EQ(samples[2][249], 0xFFF9);
    // 239 is the last place of block 24, which a start one too low would overwrite.
    EXPECT_EQ(samples[2][239], 0);
    for (int c : {0, 1, 3}) EXPECT_EQ(samples[c][249], 0) << c;
}

TEST(SamplingContextTest, ChannelPairsAndStepMoves) {
    SamplingContext context;
    context.SetChannels(1, 11, 12);
    context.SetChannels(2, 13, 14);
    // There are two pairs, so pair 3 must be ignored and not spill over into the channels read
    // below.
    context.SetChannels(3, 99, 99);
    EXPECT_EQ(context.Channel(1), 11);
    EXPECT_EQ(context.Channel(4), 14);
    context.SetStep(15);
    // The step is 15, so a swap that expects 16 fails and leaves it alone; otherwise the next swap
    // would fail too.
    EXPECT_FALSE(context.CompareAndSetStep(16, 3));
    EXPECT_TRUE(context.CompareAndSetStep(15, 3));
    EXPECT_EQ(context.GetStep(), 3);
}

}  // namespace
