/*
 * Sends one read request through a USB link to a simulated drive and checks the two traffic
 * records that result: the request as framed, and what came back. The fixture sets the simulated
 * bus before the link opens and removes it only after the links have stopped. Each case then gives
 * the drive its faults, plugs it in, turns on listening, opens the link and queues its request, so
 * that the verdict of the second record follows from the faults and the register asked for.
 */
#include <gtest/gtest.h>

#include <vector>

#include "comm/LinkStack.h"
#include "comm/UsbLink.h"
#include "platform/UsbBus.h"
#include "protocol/ModbusRtu.h"
#include "sim/PlainRegisterMap.h"
#include "sim/UsbSimulatedBus.h"
#include "tests/support/TestObservers.h"

namespace {

struct UsbTrafficCase {
    const char* name;
    SimFaults faults;
    MessageRecord request;
    TrafficVerdict received;
};

// With badCrcEvery at 0 the check words stay correct; 1 spoils every answer, including the single
// one a case waits for.
SimFaults Faults(bool silent, int badCrcEvery = 0) {
    SimFaults faults;
    faults.silent = silent;
    faults.badCrcEvery = badCrcEvery;
    return faults;
}

class UsbTraffic : public ::testing::TestWithParam<UsbTrafficCase> {
protected:
    void SetUp() override {
        SetUsbBus(bus);
        context.StartExchange();
        context.linkType = CommParts::kUsbLink;
    }
    void TearDown() override {
        // The links stop while the bus they use is still set. Clearing it first would take it from
        // under a running link.
        context.StopLinks();
        SetUsbBus(nullptr);
    }

    std::shared_ptr<UsbSimulatedBus> bus = std::make_shared<UsbSimulatedBus>();
    LinkStack context;
    // Declared last and so destroyed first, although the bus is given its address; TearDown has
    // stopped the links by then.
    SimulatedDrive drive{{1}, std::make_unique<PlainRegisterMap>(0, 30000)};
};

// The Modbus frame inside the envelope is recorded, with the verdict of what came back.
TEST_P(UsbTraffic, RecordsTheModbusFrameInsideTheEnvelope) {
    const UsbTrafficCase& c = GetParam();
    drive.SetFaults(c.faults);
    bus->PlugIn({0x0804, 0x0201, &drive});
    // Listening starts before the request is queued, otherwise the first frame could go by
    // unrecorded.
    context.traffic->Listen(true);
    ASSERT_TRUE(context.usbLink->Open());
    context.requestQueue->Put(c.request);

    std::vector<TrafficFrame> frames;
    ASSERT_TRUE(WaitFor([&] {
        context.traffic->Take(frames);
        return frames.size() >= 2;
    }));
    ASSERT_EQ(frames.size(), 2u);
    const TrafficFrame& sent = frames[0];
    EXPECT_EQ(sent.link, TrafficLink::Usb);
    EXPECT_EQ(sent.verdict, TrafficVerdict::Request);
    ASSERT_EQ(sent.length, ModbusRtu::kRequestLength);
    const auto expected = ModbusRtu::RequestFrame(c.request, 1);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sent.bytes.begin())) << "the request as framed";

    const TrafficFrame& received = frames[1];
    EXPECT_EQ(received.link, TrafficLink::Usb);
    EXPECT_EQ(received.direction, TrafficDirection::Received);
    EXPECT_EQ(received.verdict, c.received);
    EXPECT_EQ(received.station, 1);
    EXPECT_EQ(received.function, FunctionCode::kReadRegisters);
    // The second record carries the send time of its request, which ties the pair together.
    EXPECT_EQ(received.requestTimeUs, sent.timeUs);
    if (c.received == TrafficVerdict::NoAnswer) {
        // Silence still produces a record. It has no bytes, so the station and function checked
        // above must come from the request.
        EXPECT_EQ(received.length, 0);
    } else {
        ASSERT_GE(received.length, 4);
        EXPECT_EQ(received.bytes[0], 1) << "the inner frame, not the envelope";
    }
    if (c.received == TrafficVerdict::Exception) {
        EXPECT_EQ(received.exceptionCode, 2);
    }
    if (c.received == TrafficVerdict::Answer) {
        // One register makes seven bytes: station, function, byte count, two data bytes and two
        // check bytes.
        EXPECT_EQ(received.length, 7);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, UsbTraffic,
    ::testing::Values(UsbTrafficCase{"Read", Faults(false), MessageRecord::ReadRequest(1, 0x0102, 1), TrafficVerdict::Answer},
                      UsbTrafficCase{"RefusedRead", Faults(false), MessageRecord::ReadRequest(1, 0x3000, 1),
                                     TrafficVerdict::Exception},
                      UsbTrafficCase{"BadCheckWord", Faults(false, 1), MessageRecord::ReadRequest(1, 0x0102, 1),
                                     TrafficVerdict::CrcError},
                      UsbTrafficCase{"SilentDrive", Faults(true), MessageRecord::ReadRequest(1, 0x0102, 1),
                                     TrafficVerdict::NoAnswer}),
    [](const auto& info) { return info.param.name; });

}  // namespace
