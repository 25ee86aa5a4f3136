/*
 * Checks how pending requests are matched with replies and given up after silence. Begin starts an
 * operation with its allowed silence, Add lists the requests, Take and TakeRequest remove the one
 * a record fits, and Expire hands over what is left once the silence is too long. Time points are
 * passed in, so the watchdog is tested without waiting.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "layers/OutstandingRequests.h"

namespace {

using namespace std::chrono_literals;
using Clock = OutstandingRequests::Clock;

// Station and register stay those of the request so that the refusal can be matched to it; the
// 0x80 bit marks an exception reply and data[0] holds its code.
MessageRecord Refusal(const MessageRecord& request) {
    MessageRecord reply = request;
    reply.function |= 0x80;
    reply.byteCount = 0;
    reply.data[0] = 2;
    return reply;
}

// A register takes 2 bytes, so for a read of one register a byteCount of 2 fits and 4 does not.
MessageRecord ReadAnswer(const MessageRecord& request, uint32_t byteCount) {
    MessageRecord reply = request;
    reply.byteCount = byteCount;
    reply.SetValue(0, 42);
    return reply;
}

TEST(OutstandingRequests, AnswersAreTakenOnceAndOnlyFromTheirStationAndFunction) {
    OutstandingRequests pending;
    const Clock::time_point start{};
    pending.Begin(600ms, start);
    const MessageRecord read = MessageRecord::ReadRequest(1, 0x102, 1);
    const MessageRecord write = MessageRecord::WriteRequest(1, 0x103, 7);
    pending.Add(read);
    pending.Add(write);

    EXPECT_FALSE(pending.Take(MessageRecord::ReadRequest(2, 0x102, 1), start));   // other station
    EXPECT_FALSE(pending.Take(MessageRecord::WriteRequest(1, 0x102, 5), start));  // other function
    MessageRecord failure = read;
    failure.function = MessageRecord::kFunctionFailed;
    EXPECT_FALSE(pending.Take(failure, start));
    EXPECT_FALSE(pending.Take(ReadAnswer(read, 4), start));                       // not the registers asked
    EXPECT_FALSE(pending.Take(MessageRecord::WriteRequest(1, 0x103, 8), start));  // echo of another value
    EXPECT_TRUE(pending.Take(ReadAnswer(read, 2), start));
    EXPECT_FALSE(pending.Take(ReadAnswer(read, 2), start));  // a second answer counts nothing
    EXPECT_TRUE(pending.Take(Refusal(write), start));
    EXPECT_EQ(pending.Count(), 0u);
    // Total keeps counting what was added, while Count has dropped to the requests still open.
    EXPECT_EQ(pending.Total(), 2);
}

// The link's verdict on one request ends that request, and only it, though it carries no value.
struct VerdictCase {
    const char* name;
    MessageRecord reply;
    bool takesTheBlock;  // else nothing is taken
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// VerdictCase; without it a failing case would be printed as raw bytes.
void PrintTo(const VerdictCase& c, std::ostream* out) {
    *out << c.name;
}

class OutstandingRequestsVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(OutstandingRequestsVerdict, EndsOnlyTheRequestItNames) {
    OutstandingRequests pending;
    const Clock::time_point start{};
    pending.Begin(600ms, start);
    const MessageRecord block = MessageRecord::ReadRequest(1, 0x0100, 4);
    const MessageRecord write = MessageRecord::WriteRequest(1, 0x0200, 7);
    pending.Add(block);
    pending.Add(write);

    // The 100 ms decide the last check: a take moves the deadline from 600 to 700 ms, so at 650 ms
    // nothing expires; without a take, 650 ms is past the deadline and the requests are handed
    // over.
    const auto taken = pending.TakeRequest(GetParam().reply, start + 100ms);
    ASSERT_EQ(taken.has_value(), GetParam().takesTheBlock);
    if (taken) {
        EXPECT_EQ(taken->Address(), 0x0100u);
        EXPECT_EQ(taken->count, 4);
    }
    EXPECT_EQ(pending.Count(), GetParam().takesTheBlock ? 1u : 2u);
    // Taking a request restarts the watchdog; a record that took nothing leaves it running.
    EXPECT_EQ(pending.Expire(start + 650ms).requests.empty(), GetParam().takesTheBlock);
}

// Station, function and register must all fit: a verdict for station 2 misses the pending block,
// and so does a write to 0x0100, where the pending request is a read.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, OutstandingRequestsVerdict,
    ::testing::Values(
        VerdictCase{"Unreliable", MessageRecord::Unreliable(MessageRecord::ReadRequest(1, 0x0100, 4),
                                                            LineAnomaly::SecondAnswer),
                    true},
        VerdictCase{"WrongAnswer", MessageRecord::WrongAnswer(MessageRecord::ReadRequest(1, 0x0100, 4),
                                                              AnswerMisfit::WrongCount),
                    true},
        VerdictCase{"UnreliableOfAnotherStation",
                    MessageRecord::Unreliable(MessageRecord::ReadRequest(2, 0x0100, 4), LineAnomaly::StrayFrame),
                    false},
        VerdictCase{"WrongAnswerOfAWriteToTheBlocksRegister",
                    MessageRecord::WrongAnswer(MessageRecord::WriteRequest(1, 0x0100, 7),
                                               AnswerMisfit::OtherRegister),
                    false},
        VerdictCase{"NoAnswerNamesNothing", MessageRecord::NoAnswer(), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutstandingRequests, WatchdogEndsTheOperationOnlyAfterSilenceLongerThanItsTime) {
    OutstandingRequests pending;
    const Clock::time_point start{};
    const uint64_t operation = pending.Begin(600ms, start);
    for (uint32_t address : {1u, 2u, 3u}) pending.Add(MessageRecord::ReadRequest(1, address, 1));

    ASSERT_TRUE(pending.Take(ReadAnswer(MessageRecord::ReadRequest(1, 1, 1), 2), start + 500ms));
    EXPECT_TRUE(pending.Expire(start + 1000ms).requests.empty());  // 500 ms after the last answer
    // The answer at 500 ms moved the deadline to 1100 ms. The remaining requests come in the order
    // they were added, and total still includes the answered one.
    const OutstandingRequests::Unanswered lost = pending.Expire(start + 1101ms);
    ASSERT_EQ(lost.requests.size(), 2u);
    EXPECT_EQ(lost.total, 3);
    EXPECT_EQ(lost.operation, operation);
    EXPECT_EQ(lost.requests[0].Address(), 2u);
    EXPECT_TRUE(pending.Expire(start + 5000ms).requests.empty());  // reported once
}

TEST(OutstandingRequests, HoldRestartsTheWatchdogWithoutTakingARequest) {
    OutstandingRequests pending;
    const Clock::time_point start{};
    pending.Begin(600ms, start);
    pending.Add(MessageRecord::ReadRequest(1, 1, 1));
    // Without this the 600 ms would run from start and the request would be given up by 1000 ms;
    // with it the deadline is 1100 ms.
    pending.Hold(start + 500ms);  // the link held the request back until then
    EXPECT_TRUE(pending.Expire(start + 1000ms).requests.empty());
    EXPECT_EQ(pending.Count(), 1u);
    EXPECT_EQ(pending.Expire(start + 1101ms).requests.size(), 1u);
}

TEST(OutstandingRequests, CancelForgetsTheOperation) {
    OutstandingRequests pending;
    const uint64_t first = pending.Begin(600ms);
    pending.Add(MessageRecord::ReadRequest(1, 1, 1));
    pending.Cancel();
    EXPECT_NE(pending.Operation(), first);
    EXPECT_FALSE(pending.Take(MessageRecord::ReadRequest(1, 1, 1)));
    // An hour far exceeds the 600 ms, so an empty list means that nothing was left to report.
    EXPECT_TRUE(pending.Expire(Clock::now() + 1h).requests.empty());
}

}  // namespace
