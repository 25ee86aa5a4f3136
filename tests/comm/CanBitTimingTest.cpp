/*
 * Checks how a CAN bit rate becomes the numbers an adapter is given, two timing bytes or one
 * reference value, and how frames are turned into slcan text and back. CanBitTiming looks up the
 * numbers for a rate and CanBitRate computes the rate from the numbers, so each table is compared
 * both with fixed values and with the rate it should produce. The slcan tests encode and decode
 * single frames, then feed the splitter a stream that breaks off inside a frame.
 */
#include <gtest/gtest.h>

#include "comm/CanBitTiming.h"
#include "platform/CanBitRate.h"
#include "platform/CanSlcanCodec.h"

namespace {
// The rate k is in kbit/s, while CanBitRate works in bit/s.
struct TimingCase {
    int k;
    uint8_t timing0;
    uint8_t timing1;
};

const TimingCase kTimingCases[] = {
    {5, 0xBF, 0xFF},   {10, 0x31, 0x1C},  {20, 0x18, 0x1C},  {40, 0x87, 0xFF},  {50, 0x09, 0x1C},
    {80, 0x83, 0xFF},  {100, 0x04, 0x1C}, {125, 0x03, 0x1C}, {200, 0x81, 0xFA}, {250, 0x01, 0x1C},
    {400, 0x80, 0xFA}, {500, 0x00, 0x1C}, {666, 0x80, 0xB6}, {800, 0x00, 0x16}, {1000, 0x00, 0x14},
};
}  // namespace

TEST(CanBitTiming, TimingBytesOfEveryRateAndTheirNominalRate) {
    for (const TimingCase& c : kTimingCases) {
        const CanBitTiming::TimingBytes t = CanBitTiming::TimingFor(c.k);
        EXPECT_EQ(t.timing0, c.timing0) << c.k;
        EXPECT_EQ(t.timing1, c.timing1) << c.k;
        // The adapter runs the rate it is named for (666 kbit/s is two thirds of a megabit).
        const uint32_t rate = CanBitRate::FromTimingBytes(t.timing0, t.timing1);
        // The division drops the remainder, so 666,666 bit/s counts as 666.
        EXPECT_EQ(rate / 1000, static_cast<uint32_t>(c.k)) << c.k;
    }
}

TEST(CanBitTiming, UsbCan2At250KAndUsbCan1At80K) {
    EXPECT_EQ(CanBitTiming::DeviceTypeFor(CanBitTiming::kUsbCan2), 4);
    EXPECT_EQ(CanBitTiming::TimingFor(250).timing0, 0x01);
    EXPECT_EQ(CanBitTiming::TimingFor(250).timing1, 0x1C);
    EXPECT_EQ(CanBitTiming::DeviceTypeFor(CanBitTiming::kUsbCan1), 3);
    EXPECT_EQ(CanBitTiming::TimingFor(80).timing0, 0x83);
    EXPECT_EQ(CanBitTiming::TimingFor(80).timing1, 0xFF);
}

TEST(CanBitTiming, UnknownRateGivesZeroBytesWhichNoAdapterAccepts) {
    const CanBitTiming::TimingBytes t = CanBitTiming::TimingFor(33);
    EXPECT_EQ(t.timing0, 0x00);
    EXPECT_EQ(t.timing1, 0x00);
    // Two zero bytes decode to rate 0, so the pair marks an unknown rate. A timing0 of 0x00 alone
    // does not: 500, 800 and 1000 kbit/s have it too.
    EXPECT_EQ(CanBitRate::FromTimingBytes(t.timing0, t.timing1), 0u);
}

TEST(CanBitTiming, ReferenceValuesOfTheTwoChannelAdapter) {
    const std::pair<int, uint32_t> table[] = {
        {5, 0x1C01C1},   {10, 0x1C00E0},  {20, 0x1600B3},  {50, 0x1C002C},  {100, 0x160023},
        {125, 0x1C0011}, {250, 0x1C0008}, {500, 0x060007}, {800, 0x060004}, {1000, 0x060003},
    };
    EXPECT_EQ(CanBitTiming::DeviceTypeFor(CanBitTiming::kUsbCan2EU), 21);
    for (const auto& [k, reference] : table) {
        EXPECT_EQ(CanBitTiming::ReferenceFor(k), reference) << k;
        // These rates must come out exactly. The loop below compares whole kbit/s, since 666
        // stands for a rate that is no whole number of them.
        EXPECT_EQ(CanBitRate::FromReference(reference), static_cast<uint32_t>(k) * 1000) << k;
    }
    // Rates the settings offer beyond the adapter's own table still get a value for their rate.
    for (int k : {40, 80, 200, 400, 666}) {
        EXPECT_EQ(CanBitRate::FromReference(CanBitTiming::ReferenceFor(k)) / 1000, static_cast<uint32_t>(k))
            << k;
    }
    EXPECT_EQ(CanBitTiming::ReferenceFor(33), 0u);
}

TEST(CanBitTiming, AdapterLabelsRoundTrip) {
    for (int adapter : {1, 2, 3}) {
        EXPECT_EQ(CanBitTiming::AdapterFromLabel(CanBitTiming::AdapterLabel(adapter)), adapter);
    }
    EXPECT_EQ(CanBitTiming::AdapterLabel(2), "USBCAN2");
    EXPECT_EQ(CanBitTiming::AdapterLabel(3), "USBCAN_2E_U");
    // The 4 here is an adapter number, not the device type 4 that kUsbCan2 has. Unknown numbers
    // and unknown labels both give 0.
    EXPECT_EQ(CanBitTiming::DeviceTypeFor(4), 0);
    EXPECT_EQ(CanBitTiming::AdapterFromLabel("USBCAN9"), 0);
}

TEST(CanBitRate, TimingBytesForARateDecodeToThatRate) {
    for (uint32_t rate : {5'000u, 40'000u, 80'000u, 200'000u, 250'000u, 400'000u, 666'666u, 1'000'000u}) {
        uint8_t t0 = 0, t1 = 0;
        ASSERT_TRUE(CanBitRate::ToTimingBytes(rate, t0, t1)) << rate;
        EXPECT_EQ(CanBitRate::FromTimingBytes(t0, t1), rate) << rate;
    }
    uint8_t t0 = 0, t1 = 0;
    // A rate that cannot be set is reported by the return value, so callers have to look at it
    // before they use the bytes.
    EXPECT_FALSE(CanBitRate::ToTimingBytes(2'000'000, t0, t1));
}

TEST(CanSlcanCodec, ExtendedAndStandardFramesRoundTrip) {
    CanFrame frame{};
    frame.identifier = 0x110503FF;
    frame.extendedFlag = 1;
    frame.dataLength = 4;
    frame.data[0] = 0x12;
    frame.data[1] = 0x34;
    frame.data[2] = 0x01;
    frame.data[3] = 0x86;
    const std::string line = CanSlcanCodec::EncodeFrame(frame);
    // T marks an extended frame, followed by eight hex digits of identifier, one digit of length
    // and two digits for each data byte. The closing carriage return is cut off below because
    // DecodeFrame takes the line without it.
    EXPECT_EQ(line, "T110503FF412340186\r");
    CanFrame back;
    ASSERT_TRUE(CanSlcanCodec::DecodeFrame(line.substr(0, line.size() - 1), back));
    EXPECT_EQ(back.identifier, frame.identifier);
    EXPECT_EQ(back.extendedFlag, 1);
    EXPECT_EQ(back.dataLength, 4);
    EXPECT_EQ(back.data[3], 0x86);

    // Read as t, identifier 123, length 2, bytes 0A and 0B; the four digits left over are the time
    // stamp 1234.
    ASSERT_TRUE(CanSlcanCodec::DecodeFrame("t12320A0B1234", back));  // with a time stamp
    EXPECT_EQ(back.identifier, 0x123u);
    EXPECT_EQ(back.extendedFlag, 0);
    EXPECT_EQ(back.data[1], 0x0B);
    EXPECT_EQ(back.timeStamp, 0x1234u);

    // In turn: nothing at all, an identifier cut short, a length above CAN's 8 bytes, one data
    // byte where two are promised, an unknown frame letter, and a digit that is not hexadecimal.
    for (const char* bad : {"", "T1104", "T110401FF9", "T110401FF2AB", "x123", "t12320AZ"}) {
        EXPECT_FALSE(CanSlcanCodec::DecodeFrame(bad, back)) << bad;
    }
}

TEST(CanSlcanCodec, SplitterSeparatesAcknowledgementsRefusalsAndFrames) {
    CanSlcanLineSplitter splitter;
    // A carriage return with nothing before it is an acknowledgement, and the bell character \a is
    // a refusal that needs no carriage return after it. The last frame lacks its final digit and
    // line end.
    const std::string stream = "\r\aZ\rT1104000140000018";
    splitter.Feed(stream.data(), stream.size());
    std::string line;
    char end = 0;
    ASSERT_TRUE(splitter.Next(line, end));
    EXPECT_EQ(line, "");
    EXPECT_EQ(end, CanSlcanCodec::kOk);
    ASSERT_TRUE(splitter.Next(line, end));
    EXPECT_EQ(end, CanSlcanCodec::kRefused);
    ASSERT_TRUE(splitter.Next(line, end));
    EXPECT_EQ(line, "Z");
    EXPECT_FALSE(splitter.Next(line, end));  // the frame is not complete yet
    // The rest of the frame joins the part already held, and the line feed does not become part of
    // the line.
    splitter.Feed("5\r\n", 3);
    ASSERT_TRUE(splitter.Next(line, end));
    EXPECT_EQ(line, "T11040001400000185");
}
