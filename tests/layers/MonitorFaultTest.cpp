// The monitor layer feeds the fault history from the replies of the fault code register.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "comm/LinkStack.h"
#include "layers/MonitorGroups.h"
#include "layers/MonitorLayerThread.h"
#include "layers/SamplingContext.h"
#include "tests/support/RecordingMonitorSink.h"

namespace {

// The rows and the alarm both name this address; a reply feeds the history when its register is
// the one the alarm names.
constexpr uint32_t kFaultRegister = 0x2200;

// Turns the read request for one register into its answer by adding two bytes of data; station and
// address stay those of the request.
MessageRecord ReadReply(uint32_t station, uint32_t address, uint16_t value) {
    MessageRecord reply = MessageRecord::ReadRequest(station, address, 1);
    reply.byteCount = 2;
    reply.SetValue(0, value);
    return reply;
}

// Counts the notifications about new entries on top of what the base sink records, so a test can
// tell one call per change from one per reply or per group.
class CountingSink : public RecordingMonitorSink {
public:
    void FaultsRecorded() override { ++recorded; }
    std::atomic<int> recorded{0};
};

// The mask selects the bits that hold the code. Just 3 has a text, so another non-zero code shows
// the unknown wording.
std::shared_ptr<const MonitorAlarm> Alarm(uint16_t mask) {
    auto alarm = std::make_shared<MonitorAlarm>();
    alarm->registerAddress = kFaultRegister;
    alarm->mask = mask;
    alarm->wording.texts = {{3, "Overcurrent at constant speed"}};
    alarm->wording.cleared = "Fault cleared";
    alarm->wording.unknown = "Unknown fault code %1";
    return alarm;
}

// The layer is never started: the tests call ApplyReply on their own thread, so results are there
// as soon as the call returns.
class MonitorFaults : public ::testing::Test {
protected:
    MonitorFaults() {
        comm.requestQueue = std::make_unique<RecordQueue>(CommParts::kRequestQueueCapacity);
        comm.commandQueue = std::make_unique<RecordQueue>(CommParts::kCommandQueueCapacity);
    }

    const FaultHistory& History() const { return *layer.Faults(); }

    LinkStack comm;
    MonitorGroups groups{comm.monitorLock};
    SamplingContext sampling;
    CountingSink sink;
    std::atomic<bool> pageShown{true};
    // Takes the members above by reference or as parts, so it must stay declared last.
    MonitorLayerThread layer{{comm.Parts(), groups, sampling, sink, pageShown}};
};

TEST_F(MonitorFaults, AFaultCodeReadIsMaskedDecodedAndRecordedOnce) {
    // Two groups of station 1 read the same register: one entry per change, not one per group.
    groups.Add(1, {}, {{kFaultRegister, true}}, Alarm(0x00FF));
    groups.Add(1, {}, {{kFaultRegister, true}}, Alarm(0x00FF));
    // 0x1203 & 0x00FF is 3, a change from no fault. The next reply, 0x4403, also masks to 3 and
    // adds nothing, and 0x0000 then records the clearing.
    layer.ApplyReply(ReadReply(1, kFaultRegister, 0x1203), 5000);
    layer.ApplyReply(ReadReply(1, kFaultRegister, 0x4403), 5010);  // other bits only: no change
    layer.ApplyReply(ReadReply(1, kFaultRegister, 0x0000), 5020);
    const std::vector<FaultEntry> entries = History().Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].station, 1);
    EXPECT_EQ(entries[0].code, 3);
    EXPECT_EQ(entries[0].timeMs, 5000);
    EXPECT_EQ(entries[0].text, "Overcurrent at constant speed");
    EXPECT_EQ(entries[1].text, "Fault cleared");
    EXPECT_EQ(sink.recorded.load(), 2);
    // The row still shows the register as read.
    ASSERT_FALSE(sink.Values().empty());
    EXPECT_EQ(sink.Values().front().value, 0x1203);
}

TEST_F(MonitorFaults, OtherRegistersStationsAndFailuresRecordNothing) {
    // The mask lets the whole word through, so a 9 that reached the history by mistake would be
    // recorded as it is.
    groups.Add(1, {}, {{0x1001, true}, {kFaultRegister, true}}, Alarm(0xFFFF));
    // A group without an alarm word records nothing for its station.
    groups.Add(2, {}, {{kFaultRegister, true}}, nullptr);
    // This register is a ticked row of the group but not the alarm's register. Of the next two
    // replies, one comes from a station whose group has no alarm and one from a station without a
    // group.
    layer.ApplyReply(ReadReply(1, 0x1001, 9));
    layer.ApplyReply(ReadReply(2, kFaultRegister, 9));
    layer.ApplyReply(ReadReply(3, kFaultRegister, 9));
    MessageRecord refused = ReadReply(1, kFaultRegister, 9);
    // The top bit of the function code marks a refusal, whose data is no register value.
    refused.function |= 0x80;
    layer.ApplyReply(refused);
    EXPECT_EQ(History().Size(), 0u);
    EXPECT_EQ(sink.recorded.load(), 0);
    // The same reading without the refusal bit is recorded. This also shows that the refused reply
    // was not remembered as the last code, or the 9 would be no change now.
    layer.ApplyReply(ReadReply(1, kFaultRegister, 9));
    ASSERT_EQ(History().Size(), 1u);
    EXPECT_EQ(History().Entries()[0].text, "Unknown fault code 9");
}

}  // namespace
