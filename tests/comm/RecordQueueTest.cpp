/*
 * Checks the bounded first-in first-out record queue at capacities from 1 to 100, then the byte
 * layout of a write record, the initial value of the link state, and the wake event a queue raises
 * for its consumer. The queue tests number their records through the tag, so order, loss or a
 * stale slot shows up as a wrong number. Each test builds its own queue, and no state passes
 * between tests.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "comm/LinkState.h"
#include "comm/RecordQueue.h"
#include "protocol/MessageRecord.h"

namespace {
MessageRecord Numbered(uint32_t n) {
    MessageRecord r;
    r.tag = n;
    return r;
}
}  // namespace

class RecordQueueCapacity : public ::testing::TestWithParam<int> {};

TEST_P(RecordQueueCapacity, AcceptsExactlyCapacityThenReturnsInOrder) {
    const int capacity = GetParam();
    RecordQueue queue(capacity);
    for (int i = 0; i < capacity; ++i) ASSERT_TRUE(queue.Put(Numbered(i)));
    // The ring must use every slot: with capacity 7, tags 0 to 6 fit and this eighth record is
    // refused without displacing any of them.
    EXPECT_FALSE(queue.Put(Numbered(999)));
    for (int i = 0; i < capacity; ++i) {
        MessageRecord out;
        ASSERT_TRUE(queue.Get(out));
        EXPECT_EQ(out.tag, static_cast<uint32_t>(i));
    }
    // A failed Get must leave the caller's record as it was, so a preset tag of 77 has to survive.
    MessageRecord untouched = Numbered(77);
    EXPECT_FALSE(queue.Get(untouched));
    EXPECT_EQ(untouched.tag, 77u);
}

TEST_P(RecordQueueCapacity, EmptyAfterDrainingAndRefillsAcrossTheWrap) {
    const int capacity = GetParam();
    RecordQueue queue(capacity);
    // Three rounds of fill and drain move both indices around the ring more than once.
    for (int round = 0; round < 3; ++round) {
        // The round is part of the tag, so round 2, index 5 gives 2005 and a record left over from
        // round 1 (1005) cannot pass for it.
        for (int i = 0; i < capacity; ++i) ASSERT_TRUE(queue.Put(Numbered(round * 1000 + i)));
        EXPECT_TRUE(queue.HasData());
        for (int i = 0; i < capacity; ++i) {
            MessageRecord out;
            ASSERT_TRUE(queue.Get(out));
            EXPECT_EQ(out.tag, static_cast<uint32_t>(round * 1000 + i));
        }
        EXPECT_FALSE(queue.HasData());
    }
}

INSTANTIATE_TEST_SUITE_P(Capacities, RecordQueueCapacity, ::testing::Values(1, 2, 7, 100),
                         [](const auto& info) { return "Capacity" + std::to_string(info.param); });

TEST(RecordQueue, CapacityOneAlternatesBetweenFullAndEmpty) {
    RecordQueue queue(1);
    for (uint32_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(queue.Put(Numbered(i)));
        EXPECT_FALSE(queue.Put(Numbered(100 + i)));
        MessageRecord out;
        ASSERT_TRUE(queue.Get(out));
        EXPECT_EQ(out.tag, i);
        EXPECT_FALSE(queue.Get(out));
    }
}

TEST(RecordQueue, ResetOnAFullQueueEmptiesItAndStartsOver) {
    RecordQueue queue(3);
    for (uint32_t i = 0; i < 3; ++i) queue.Put(Numbered(i));
    MessageRecord out;
    queue.Get(out);  // move the read index off the start
    queue.Reset();
    EXPECT_FALSE(queue.HasData());
    EXPECT_FALSE(queue.Get(out));
    for (uint32_t i = 10; i < 13; ++i) EXPECT_TRUE(queue.Put(Numbered(i)));
    // Three puts after Reset and a refused fourth show that the fill count was cleared along with
    // the indices.
    EXPECT_FALSE(queue.Put(Numbered(99)));
    ASSERT_TRUE(queue.Get(out));
    EXPECT_EQ(out.tag, 10u);
}

TEST(RecordQueue, CopiesTheWholeRecordIncludingTenRegisters) {
    RecordQueue queue(2);
    MessageRecord in = MessageRecord::ReadRequest(7, 0x0185, 10);
    in.byteCount = 20;
    for (int i = 0; i < 10; ++i) in.SetValue(i, static_cast<uint16_t>(0x1000 + i));
    queue.Put(in);
    MessageRecord out;
    ASSERT_TRUE(queue.Get(out));
    EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0);
}

TEST(MessageRecord, WriteOfValueKeepsLowByteFirst) {
    const MessageRecord r = MessageRecord::WriteRequest(1, 0x0186, 0x3700);
    // The value 0x3700 is stored low byte first, as 0x00 then 0x37, while the address 0x0186 is
    // split into separate high and low fields.
    EXPECT_EQ(r.data[0], 0x00);
    EXPECT_EQ(r.data[1], 0x37);
    EXPECT_EQ(r.addressHigh, 0x01u);
    EXPECT_EQ(r.addressLow, 0x86u);
    EXPECT_EQ(r.byteCount, 2);
}

TEST(LinkState, StartsAtOneAndStoresValues) {
    LinkState state;
    EXPECT_EQ(state.Get(), 1);
    state.Set(8);
    EXPECT_EQ(state.Get(), 8);
}

TEST(RecordQueue, PutSignalsTheConsumerUntilItIsForgotten) {
    RecordQueue queue(4);
    auto consumer = std::make_shared<WakeEvent>();
    queue.WakeOnPut(consumer);
    queue.Put(Numbered(1));
    // The wait could last an hour, so a prompt return with kRecord proves that the earlier Put
    // left its signal pending.
    EXPECT_EQ(consumer->Wait(std::chrono::hours(1)), WakeEvent::kRecord);
    queue.WakeOnPut(nullptr);
    queue.Put(Numbered(2));
    EXPECT_EQ(consumer->Wait(std::chrono::microseconds(0)), WakeEvent::kTimedOut);
}
