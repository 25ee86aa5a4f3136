// A drive on a shared line whose answers come twice, late, among noise or another master's frames, or
// do not fit: a value reaches the layers only from its own clean answer, and every request still ends
// with exactly one record, in request order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/ModbusRtu.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/SerialLinkFixture.h"

namespace {
constexpr int kPort = 5;
constexpr int kTimeoutMs = 100;
constexpr int kBatch = 20;
using Bytes = std::vector<uint8_t>;
using Sends = std::vector<ScriptedPeer::Send>;

// Register r of the drive holds r itself, so a value taken for the wrong request shows.
Bytes AnswerOf(const Bytes& request, uint8_t station = 1, int registers = -1) {
    const ModbusRtu::RequestFields fields = ModbusRtu::ReadRequestFields(request.data());
    if (fields.function != FunctionCode::kReadRegisters)
        return ScriptedPeer::Framed(ModbusRtu::WriteEchoBody(station, fields.address, fields.word));
    std::vector<uint16_t> values;
    for (int i = 0; i < (registers < 0 ? fields.word : registers); ++i) values.push_back(fields.address + i);
    return ScriptedPeer::Framed(ModbusRtu::ReadAnswerBody(station, values.data(), static_cast<int>(values.size())));
}

const Bytes kNoise{0x5A, 0xC3, 0x0F};  // three bytes that are no frame

// Another master reads station 231, and station 231 answers it.
Bytes OtherMasterRequest() {
    return ScriptedPeer::Framed({0xE7, FunctionCode::kReadRegisters, 0x00, 0x10, 0x00, 0x01});
}
Bytes OtherMasterAnswer() {
    const uint16_t value = 0x0104;  // looks like a value of ours
    return ScriptedPeer::Framed(ModbusRtu::ReadAnswerBody(0xE7, &value, 1));
}

// Singles and blocks of two, as a Read All queues them.
std::vector<MessageRecord> Batch() {
    std::vector<MessageRecord> requests;
    for (int i = 0; i < kBatch; ++i) {
        requests.push_back(MessageRecord::ReadRequest(1, 0x0100 + 4 * i, i % 3 == 2 ? 2 : 1));
    }
    return requests;
}

// What the drive sends for the nth request it receives, when that one meets the fault.
struct FaultCase {
    const char* name;
    int faultAt;                             // the request (1-based, as received) that meets the fault
    Sends (*sends)(const Bytes& request);    // what it gets instead of one answer at once
};

Sends Clean(const Bytes& request) { return {{0, AnswerOf(request)}}; }
Sends Twice5(const Bytes& request) { return {{0, AnswerOf(request)}, {5, AnswerOf(request)}}; }
Sends Twice30(const Bytes& request) { return {{0, AnswerOf(request)}, {30, AnswerOf(request)}}; }
Sends Twice60(const Bytes& request) { return {{0, AnswerOf(request)}, {60, AnswerOf(request)}}; }
// The answer to the first send misses the timeout and arrives after the resend, a noise burst before it.
Sends LateWithNoise(const Bytes& request) { return {{40, kNoise}, {90, AnswerOf(request)}}; }
Sends LateInsideResend(const Bytes& request) { return {{130, AnswerOf(request)}}; }
// Later than both sends were given.
Sends LateAfterBothSends(const Bytes& request) { return {{230, AnswerOf(request)}}; }
Sends NoiseAfterAnswer(const Bytes& request) { return {{0, AnswerOf(request)}, {2, kNoise}}; }
Sends OtherMaster(const Bytes& request) {
    return {{0, AnswerOf(request)}, {3, OtherMasterRequest()}, {2, OtherMasterAnswer()}};
}
Sends OtherStation(const Bytes& request) { return {{0, AnswerOf(request, 2)}}; }
Sends OneRegisterForTwo(const Bytes& request) { return {{0, AnswerOf(request, 1, 1)}}; }

class SerialLineIntegrity : public SerialLinkFixture, public ::testing::WithParamInterface<FaultCase> {
protected:
    SerialLineIntegrity() : SerialLinkFixture(kPort) {
        context.timing.communicationTimeout = kTimeoutMs;
        context.timing.resendCount = 1;
    }

    // Every record in request order: the drive's own value for its request, or a failure that names it
    // or no request at all; never another request's value.
    int CheckRecords(const std::vector<MessageRecord>& requests) {
        int values = 0;
        for (const MessageRecord& request : requests) {
            const MessageRecord reply = NextReply();
            EXPECT_NE(reply.tag, 0xDEADu) << "no record for request at " << request.Address();
            if (reply.tag == 0xDEADu) return values;
            if (reply.IsFailure()) {
                if (reply.IsUnreliable() || reply.IsWrongAnswer()) {
                    EXPECT_EQ(reply.station, request.station);
                    EXPECT_EQ(reply.Address(), request.Address()) << "a failure names its own request";
                }
                continue;
            }
            EXPECT_EQ(reply.Address(), request.Address());
            EXPECT_EQ(reply.byteCount, 2 * request.count);
            for (int i = 0; i < request.count; ++i)
                EXPECT_EQ(reply.Value(i), request.Address() + i) << "value of another request at " << request.Address();
            ++values;
        }
        MessageRecord more;
        EXPECT_FALSE(layer.Inbox().Get(more)) << "one record per request";
        return values;
    }
};

TEST_P(SerialLineIntegrity, EveryValueIsTheDrivesOwnAnswerToItsRequest) {
    const FaultCase& c = GetParam();
    ScriptedPeer peer(kPort, [&](int n, const Bytes& request) {
        return n == c.faultAt ? c.sends(request) : Clean(request);
    });
    OpenLink();
    const std::vector<MessageRecord> requests = Batch();
    for (const MessageRecord& request : requests) ASSERT_TRUE(context.requestQueue->Put(request));
    const int values = CheckRecords(requests);
    if (c.faultAt == 0) {
        // A clean line: every value, once asked, nothing counted.
        EXPECT_EQ(values, kBatch);
        EXPECT_EQ(peer.Requests(), kBatch);
        EXPECT_EQ(context.integrity->Total(), 0u);
        EXPECT_EQ(context.integrity->Retries(), 0u);
    } else {
        // One spoiled exchange is asked again cleanly: nothing is lost, and what spoiled it was counted.
        EXPECT_EQ(values, kBatch);
        EXPECT_GT(context.integrity->Total() + context.integrity->Misfits(), 0u);
        EXPECT_GT(peer.Requests(), kBatch);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SerialLineIntegrity,
    ::testing::Values(FaultCase{"CleanLine", 0, Clean}, FaultCase{"AnswerTwice5ms", 5, Twice5},
                      FaultCase{"AnswerTwice30ms", 5, Twice30}, FaultCase{"AnswerTwice60ms", 5, Twice60},
                      FaultCase{"LateInsideTheResendWithNoise", 5, LateWithNoise},
                      FaultCase{"LateInsideTheResend", 5, LateInsideResend},
                      FaultCase{"LateAfterBothSends", 5, LateAfterBothSends},
                      FaultCase{"NoiseBurstAfterTheAnswer", 5, NoiseAfterAnswer},
                      FaultCase{"AnotherMastersFrames", 5, OtherMaster},
                      FaultCase{"AnswerOfAnotherStation", 5, OtherStation},
                      FaultCase{"OneRegisterForABlockOfTwo", 3, OneRegisterForTwo}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A drive that answers wrongly every time: the request ends as a wrong answer naming it and saying how,
// the others keep their values.
struct MisfitCase {
    const char* name;
    Sends (*sends)(const Bytes& request);
    bool blocksOnly;  // only reads of two registers meet the fault
    AnswerMisfit how;
};

class SerialPersistentMisfit : public SerialLinkFixture, public ::testing::WithParamInterface<MisfitCase> {
protected:
    SerialPersistentMisfit() : SerialLinkFixture(kPort + 4) {
        context.timing.communicationTimeout = kTimeoutMs;
        context.timing.resendCount = 1;
    }
};

TEST_P(SerialPersistentMisfit, EndsAsAWrongAnswerNamingTheRequest) {
    const MisfitCase& c = GetParam();
    ScriptedPeer peer(kPort + 4, [&](int, const Bytes& request) {
        const bool block = ModbusRtu::ReadRequestFields(request.data()).word > 1;
        return !c.blocksOnly || block ? c.sends(request) : Clean(request);
    });
    OpenLink();
    const std::vector<MessageRecord> requests{MessageRecord::ReadRequest(1, 0x0200, 1),
                                              MessageRecord::ReadRequest(1, 0x0204, 2),
                                              MessageRecord::ReadRequest(1, 0x0208, 1)};
    for (const MessageRecord& request : requests) ASSERT_TRUE(context.requestQueue->Put(request));
    for (const MessageRecord& request : requests) {
        const MessageRecord reply = NextReply();
        ASSERT_NE(reply.tag, 0xDEADu);
        if (c.blocksOnly && request.count == 1) {
            // The single read before the block shares its fate (the short answer could be its own, sent
            // again); the one after it keeps its value.
            if (reply.IsFailure() && request.Address() == 0x0200) {
                EXPECT_TRUE(reply.IsUnreliable());
                EXPECT_EQ(reply.Address(), request.Address());
                continue;
            }
            ASSERT_FALSE(reply.IsFailure()) << request.Address();
            EXPECT_EQ(reply.Value(0), request.Address());
            continue;
        }
        ASSERT_TRUE(reply.IsWrongAnswer()) << request.Address();
        EXPECT_EQ(reply.Misfit(), c.how);
        EXPECT_EQ(reply.station, request.station);
        EXPECT_EQ(reply.Address(), request.Address());
    }
    EXPECT_GT(context.integrity->Misfits(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, SerialPersistentMisfit,
    ::testing::Values(MisfitCase{"AnswersAsAnotherStation", OtherStation, false, AnswerMisfit::OtherStation},
                      MisfitCase{"AnswersBlocksWithOneRegister", OneRegisterForTwo, true, AnswerMisfit::WrongCount}),
    [](const ::testing::TestParamInfo<MisfitCase>& info) { return std::string(info.param.name); });

// A drive that answers every request twice cannot be read cleanly while requests follow each other:
// nothing it sends is taken for a value of another request. The first request ends unreliable; the last
// may keep its own value once nothing follows it.
TEST_F(SerialLineIntegrity, ADriveThatAlwaysAnswersTwiceNeverLendsOneValueToAnother) {
    ScriptedPeer peer(kPort, [](int, const Bytes& request) { return Twice30(request); });
    OpenLink();
    const std::vector<MessageRecord> requests{MessageRecord::ReadRequest(1, 0x0300, 1),
                                              MessageRecord::ReadRequest(1, 0x0304, 1)};
    for (const MessageRecord& request : requests) ASSERT_TRUE(context.requestQueue->Put(request));
    // Each record is its own request's value or says that none could be had; which one depends on
    // where the copies fall against the exchanges, which a busy machine shifts.
    bool spoiled = false;
    for (const MessageRecord& request : requests) {
        const MessageRecord reply = NextReply();
        ASSERT_NE(reply.tag, 0xDEADu);
        if (reply.IsFailure()) {
            ASSERT_TRUE(reply.IsUnreliable());
            EXPECT_EQ(reply.Address(), request.Address());
            spoiled = true;
        } else {
            EXPECT_EQ(reply.Value(0), request.Address());
        }
    }
    // The copies were heard: at least one exchange was asked again, or a value was given up.
    EXPECT_TRUE(spoiled || context.integrity->Retries() > 0u);
}
}  // namespace
