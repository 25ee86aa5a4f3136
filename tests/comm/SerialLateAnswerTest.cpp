// An answer that comes after the timeout: the link resent the request and took the late answer, and the
// drive's answer to the resend then arrives just after the next request went out.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>

#include "protocol/ModbusRtu.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/SerialLinkFixture.h"

namespace {
constexpr int kPort = 6;
constexpr int kTimeoutMs = 100;
using Bytes = std::vector<uint8_t>;

// The drive's answer body to a request frame: a read of one register answers the register's own address
// as its value, a write echoes itself.
Bytes AnswerBody(const Bytes& request) {
    const ModbusRtu::RequestFields fields = ModbusRtu::ReadRequestFields(request.data());
    if (fields.function == FunctionCode::kReadRegisters)
        return ModbusRtu::ReadAnswerBody(1, &fields.address, 1);
    return ModbusRtu::WriteEchoBody(1, fields.address, fields.word);
}

Bytes FrameOf(const MessageRecord& request) {
    std::array<uint8_t, ModbusRtu::kRequestLength> frame{};
    ModbusRtu::BuildRequest(request, frame);
    return {frame.begin(), frame.end()};
}

struct LateAnswerCase {
    const char* name;
    MessageRecord late;  // its first answer comes after the timeout
    MessageRecord next;
    uint16_t nextValue;  // what the answer to next carries
};

class ScriptedSlowLink : public SerialLinkFixture {
protected:
    ScriptedSlowLink() : SerialLinkFixture(kPort) {
        context.timing.communicationTimeout = kTimeoutMs;
        // Room for a loaded machine: the late answer must come before the request is given up.
        context.timing.resendCount = 2;
    }
};

class SerialLateAnswer : public ScriptedSlowLink, public ::testing::WithParamInterface<LateAnswerCase> {};

TEST_P(SerialLateAnswer, TheAnswerToTheResendIsNeverTakenForTheNextRequests) {
    const LateAnswerCase& c = GetParam();
    const Bytes lateFrame = FrameOf(c.late);
    std::atomic<int> lateAsked{0};  // counted on the peer's thread, checked on this one
    ScriptedPeer peer(kPort, [&](int, const Bytes& request) {
        const Bytes answer = ScriptedPeer::Framed(AnswerBody(request));
        if (request != lateFrame) return std::vector<ScriptedPeer::Send>{{0, answer}};
        // The first answer misses the timeout; the resend is answered a little after the link, having
        // taken the first, sent its next request.
        return std::vector<ScriptedPeer::Send>{{++lateAsked == 1 ? kTimeoutMs * 3 / 2 : 30, answer}};
    });
    OpenLink();
    context.requestQueue->Put(c.late);
    context.requestQueue->Put(c.next);

    const MessageRecord first = NextReply();
    ASSERT_NE(first.tag, 0xDEADu);
    ASSERT_FALSE(first.IsFailure());
    EXPECT_EQ(first.Address(), c.late.Address());
    const MessageRecord second = NextReply();
    ASSERT_NE(second.tag, 0xDEADu);
    ASSERT_FALSE(second.IsFailure()) << "the next request went unanswered";
    EXPECT_EQ(second.function, c.next.function);
    EXPECT_EQ(second.Address(), c.next.Address());
    EXPECT_EQ(second.Value(0), c.nextValue);
    // The late request was sent at least twice; the next once, and its answer was not held back.
    EXPECT_GE(lateAsked.load(), 2);
    MessageRecord more;
    EXPECT_FALSE(layer.Inbox().Get(more)) << "one reply record per request";
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, SerialLateAnswer,
    ::testing::Values(
        // A read answer names no register: only a quiet line keeps the stale one from the next read.
        LateAnswerCase{"ReadAfterRead", MessageRecord::ReadRequest(1, 0x0102, 1),
                       MessageRecord::ReadRequest(1, 0x0103, 1), 0x0103},
        LateAnswerCase{"WriteAfterWrite", MessageRecord::WriteRequest(1, 0x0200, 7),
                       MessageRecord::WriteRequest(1, 0x0201, 8), 8},
        LateAnswerCase{"ReadAfterWrite", MessageRecord::WriteRequest(1, 0x0200, 7),
                       MessageRecord::ReadRequest(1, 0x0200, 1), 0x0200}),
    [](const ::testing::TestParamInfo<LateAnswerCase>& info) { return std::string(info.param.name); });

// The drive missed the first request and answered the resend on time: no answer is left to come, and the
// link goes on once the line has stayed silent.
TEST_F(ScriptedSlowLink, QuietLineEndsWhenNothingMoreComes) {
    int asked = 0;
    ScriptedPeer peer(kPort, [&](int, const Bytes& request) {
        if (++asked == 1) return std::vector<ScriptedPeer::Send>{};
        return std::vector<ScriptedPeer::Send>{{0, ScriptedPeer::Framed(AnswerBody(request))}};
    });
    OpenLink();
    context.requestQueue->Put(MessageRecord::ReadRequest(1, 0x0102, 1));
    context.requestQueue->Put(MessageRecord::ReadRequest(1, 0x0103, 1));
    EXPECT_EQ(NextReply().Value(0), 0x0102);
    const MessageRecord second = NextReply();
    ASSERT_FALSE(second.IsFailure());
    EXPECT_EQ(second.Value(0), 0x0103);
}
}  // namespace
