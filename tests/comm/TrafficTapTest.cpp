/*
 * Checks the tap that keeps link traffic for a reader. Listen switches keeping on and off, Record
 * and RecordBytes put frames into a ring of fixed capacity, and Take hands over what has gathered
 * and returns how many frames were dropped since the last take. The tests look at numbering, time
 * stamps, the full ring and the fields read out of raw bytes. The last one runs a writer thread
 * against a reader to show that no frame is torn or lost without being counted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "comm/TrafficTap.h"

namespace {

// Leaves the time unset, which makes Record stamp the frame itself.
TrafficFrame FrameWithStation(uint8_t station) {
    TrafficFrame frame;
    frame.station = station;
    return frame;
}

// A frame whose every byte carries the same counter, so a torn copy shows.
TrafficFrame CountedFrame(uint32_t counter) {
    TrafficFrame frame;
    frame.length = TrafficFrame::kMaxBytes;
    // Steps four bytes at a time, so the size of the array has to be a multiple of four or the
    // last copy would run past its end.
    for (std::size_t i = 0; i < frame.bytes.size(); i += sizeof counter) std::memcpy(&frame.bytes[i], &counter, sizeof counter);
    // Repeats the counter outside the byte array, so a tear between the two parts of the frame
    // shows as well.
    frame.requestTimeUs = counter;
    return frame;
}

}  // namespace

TEST(TrafficTap, FramesComeOutInOrderNumberedFromOneWithTheirTimes) {
    TrafficTap tap;
    // A new tap keeps nothing until it is told to listen.
    tap.Listen(true);
    const int64_t before = TrafficTap::NowUs();
    for (uint8_t station = 1; station <= 3; ++station) tap.Record(FrameWithStation(station));
    TrafficFrame stamped = FrameWithStation(4);
    stamped.timeUs = 42;
    tap.Record(stamped);
    const int64_t after = TrafficTap::NowUs();

    std::vector<TrafficFrame> frames;
    // The return value is the number of drops, not the number of frames taken.
    EXPECT_EQ(tap.Take(frames), 0u);
    ASSERT_EQ(frames.size(), 4u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].sequence, i + 1);
        EXPECT_EQ(frames[i].station, i + 1);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_GE(frames[i].timeUs, before);
        EXPECT_LE(frames[i].timeUs, after);
        if (i > 0) {
            // Equal times are allowed, since two records can fall within the same microsecond.
            EXPECT_GE(frames[i].timeUs, frames[i - 1].timeUs);
        }
    }
    EXPECT_EQ(frames[3].timeUs, 42) << "a time the link gave is kept";

    frames.clear();
    tap.Record(FrameWithStation(5));
    tap.Take(frames);
    ASSERT_EQ(frames.size(), 1u) << "a take returns only what came since the last one";
    // Numbering runs on across takes: four frames came before, so this is the fifth.
    EXPECT_EQ(frames[0].sequence, 5u);
}

TEST(TrafficTap, NothingIsKeptWhileNobodyListens) {
    TrafficTap tap;
    const uint8_t bytes[] = {1, 3, 0, 1};
    tap.Record(FrameWithStation(1));
    tap.RecordBytes(TrafficDirection::Sent, TrafficLink::Serial, TrafficVerdict::Request, bytes, sizeof bytes);
    std::vector<TrafficFrame> frames;
    EXPECT_EQ(tap.Take(frames), 0u);
    EXPECT_TRUE(frames.empty());

    tap.Listen(true);
    tap.Record(FrameWithStation(2));
    // Switching off stops new frames but does not discard station 2's frame, which the later take
    // still finds.
    tap.Listen(false);
    tap.Record(FrameWithStation(3));
    tap.Take(frames);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].station, 2);
    EXPECT_EQ(frames[0].sequence, 1u) << "frames not kept take no number";
}

TEST(TrafficTap, AFullRingCountsTheDropsAndKeepsTheOlderFrames) {
    TrafficTap tap;
    tap.Listen(true);
    constexpr std::size_t kExtra = 5;
    // The station is the loop index cut to eight bits, which lets the checks below tell which
    // frames were kept. The last five records meet a full ring.
    for (std::size_t i = 0; i < TrafficTap::kCapacity + kExtra; ++i) tap.Record(FrameWithStation(static_cast<uint8_t>(i)));
    std::vector<TrafficFrame> frames;
    EXPECT_EQ(tap.Take(frames), kExtra);
    ASSERT_EQ(frames.size(), TrafficTap::kCapacity);
    EXPECT_EQ(frames.front().sequence, 1u);
    EXPECT_EQ(frames.back().sequence, TrafficTap::kCapacity);
    // The newest frame kept is the one recorded at index kCapacity - 1; the five after it were
    // refused, rather than pushing out older ones.
    EXPECT_EQ(frames.back().station, static_cast<uint8_t>(TrafficTap::kCapacity - 1));

    // Room again once taken; the drops were reported once.
    frames.clear();
    tap.Record(FrameWithStation(7));
    EXPECT_EQ(tap.Take(frames), 0u);
    ASSERT_EQ(frames.size(), 1u);
    // The five dropped frames used up no numbers, so this is kCapacity + 1 and not kCapacity + 6.
    EXPECT_EQ(frames[0].sequence, TrafficTap::kCapacity + 1);
}

TEST(TrafficTap, RecordBytesKeepsWhatTheLinkKnowsOfTheFrame) {
    TrafficTap tap;
    tap.Listen(true);
    // Station 7, then 0x83, which is function 3 with the exception bit 0x80 set, then exception
    // code 2 and the two check bytes.
    const uint8_t refusal[] = {0x07, 0x83, 0x02, 0xC0, 0xF1};
    tap.RecordBytes(TrafficDirection::Received, TrafficLink::Usb, TrafficVerdict::Exception, refusal, sizeof refusal, 99);
    // Ten bytes more than a frame can hold, to show that the excess is cut off and the frame still
    // recorded.
    std::vector<uint8_t> longFrame(TrafficFrame::kMaxBytes + 10, 0xEE);
    tap.RecordBytes(TrafficDirection::Received, TrafficLink::Serial, TrafficVerdict::WrongLength, longFrame.data(),
                    longFrame.size());
    tap.RecordBytes(TrafficDirection::Received, TrafficLink::Serial, TrafficVerdict::NoAnswer, nullptr, 0);
    // A length without a pointer: the tap must go by the pointer and read nothing, so the station
    // stays 0 too.
    tap.RecordBytes(TrafficDirection::Received, TrafficLink::Serial, TrafficVerdict::NoAnswer, nullptr, 8);

    std::vector<TrafficFrame> frames;
    tap.Take(frames);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].direction, TrafficDirection::Received);
    EXPECT_EQ(frames[0].link, TrafficLink::Usb);
    EXPECT_EQ(frames[0].verdict, TrafficVerdict::Exception);
    EXPECT_EQ(frames[0].station, 7);
    EXPECT_EQ(frames[0].function, 3) << "without the exception bit";
    EXPECT_EQ(frames[0].exceptionCode, 2);
    EXPECT_EQ(frames[0].requestTimeUs, 99);
    ASSERT_EQ(frames[0].length, sizeof refusal);
    EXPECT_EQ(0, std::memcmp(frames[0].bytes.data(), refusal, sizeof refusal));
    EXPECT_EQ(frames[1].length, TrafficFrame::kMaxBytes) << "a longer frame keeps its first bytes";
    EXPECT_EQ(frames[2].length, 0);
    EXPECT_EQ(frames[3].length, 0) << "no bytes, whatever the length says";
    EXPECT_EQ(frames[3].station, 0);
}

// A link thread records while the reader takes: every frame either comes out whole and in order or is
// counted as dropped.
TEST(TrafficTap, AWriterAndAReaderAtOnceLoseNothingUncounted) {
    TrafficTap tap;
    tap.Listen(true);
    constexpr uint32_t kFrames = 200000;
    std::atomic<bool> written{false};
    std::thread writer([&] {
        // Starts at 1, so even the first frame is greater than the reader's initial lastCounter of
        // 0.
        for (uint32_t i = 1; i <= kFrames; ++i) tap.Record(CountedFrame(i));
        written = true;
    });

    uint64_t dropped = 0;
    uint64_t received = 0;
    uint64_t lastSequence = 0;
    uint32_t lastCounter = 0;
    bool whole = true;
    std::vector<TrafficFrame> frames;
    for (;;) {
        // Read before the take, not after. Once the flag is seen, everything the writer recorded
        // is in reach of this take, so an empty result really means the end. Read afterwards, it
        // could hide frames that arrived in between.
        const bool done = written.load();
        frames.clear();
        dropped += tap.Take(frames);
        for (const TrafficFrame& frame : frames) {
            uint32_t counter = 0;
            // The first four bytes serve as the reference for the rest of the frame.
            std::memcpy(&counter, frame.bytes.data(), sizeof counter);
            for (std::size_t i = 0; i < frame.bytes.size(); i += sizeof counter)
                whole = whole && std::memcmp(&frame.bytes[i], &counter, sizeof counter) == 0;
            whole = whole && frame.requestTimeUs == counter;
            // Sequence numbers have no gaps even when frames are dropped, while the counters may
            // jump; hence the exact check here and the looser one on the next line.
            EXPECT_EQ(frame.sequence, lastSequence + 1);
            EXPECT_GT(counter, lastCounter);
            lastSequence = frame.sequence;
            lastCounter = counter;
            ++received;
        }
        if (done && frames.empty()) break;
        std::this_thread::yield();
    }
    writer.join();
    EXPECT_TRUE(whole) << "a frame came out torn";
    EXPECT_EQ(received + dropped, kFrames);
    // Guards against a tap that passes the sum above by dropping everything.
    EXPECT_GT(received, 0u);
}
