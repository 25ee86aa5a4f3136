/*
 * Runs MatchReply over a table of request and reply pairs and checks the class it gives to each.
 * The cases share three base requests, and a reply is either a base record, often with one field
 * changed, or one built by a MessageRecord factory, so a failing case points at the field that
 * decided it. The table keeps two negatives apart: an ordinary reply that does not fit is
 * Unrelated, while a failure record about another request still ends the wait as NoAnswer.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "layers/ReplyMatch.h"

namespace {
// Shares station 1 and address 0x0102 with kWrite, so the OtherFunction case can pair the two
// without station or address deciding the result.
const MessageRecord kRead = MessageRecord::ReadRequest(1, 0x0102, 1);
// Ten registers of two bytes each: the answer must carry 20 bytes, and one with 10 is Unrelated
// although station, address and function fit.
const MessageRecord kReadTen = MessageRecord::ReadRequest(1, 0x0180, 10);
const MessageRecord kWrite = MessageRecord::WriteRequest(1, 0x0102, 5);

// The record is taken by value, so the change lands on a copy and the shared constants stay
// intact. A plain function pointer accepts only lambdas that capture nothing.
MessageRecord With(MessageRecord r, void (*change)(MessageRecord&)) {
    change(r);
    return r;
}

// Rows fill this by position. Request and reply have the same type, so swapping them still
// compiles and tests the wrong pair.
struct MatchCase {
    std::string name;
    MessageRecord request;
    MessageRecord reply;
    ReplyMatch expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MatchCase; without it a failure prints the raw bytes of the case.
void PrintTo(const MatchCase& c, std::ostream* out) {
    *out << c.name;
}

class ReplyMatchRule : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ReplyMatchRule, ClassifiesTheReply) {
    // MatchReply takes the reply first, the reverse of the field order in MatchCase.
    EXPECT_EQ(MatchReply(GetParam().reply, GetParam().request), GetParam().expected);
}

// Refused takes the address as high and low byte: 0x01, 0x02 is 0x0102, the register of kWrite,
// hence Refusal; 0x01, 0x03 is 0x0103, hence NoAnswer. The names also become test names, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyMatchRule,
    ::testing::Values(
        MatchCase{"ReadAnswer", kRead, With(kRead, [](MessageRecord& r) { r.byteCount = 2; }),
                  ReplyMatch::Answer},
        MatchCase{"ReadAnswerWithoutItsValue", kRead, kRead, ReplyMatch::Unrelated},
        MatchCase{"WriteEchoOfAnotherValue", kWrite, MessageRecord::WriteRequest(1, 0x0102, 6),
                  ReplyMatch::Unrelated},
        MatchCase{"WriteEcho", kWrite, kWrite, ReplyMatch::Answer},
        MatchCase{"WholeMultiRegisterRead", kReadTen,
                  With(kReadTen, [](MessageRecord& r) { r.byteCount = 20; }), ReplyMatch::Answer},
        MatchCase{"PartOfAMultiRegisterRead", kReadTen,
                  With(kReadTen, [](MessageRecord& r) { r.byteCount = 10; }), ReplyMatch::Unrelated},
        MatchCase{"ReadException", kRead,
                  With(kRead, [](MessageRecord& r) { r.function = FunctionCode::kReadException; }),
                  ReplyMatch::Exception},
        MatchCase{"WriteException", kWrite,
                  With(kWrite, [](MessageRecord& r) { r.function = FunctionCode::kWriteException; }),
                  ReplyMatch::Exception},
        MatchCase{"ExceptionOfTheOtherFunction", kRead,
                  With(kRead, [](MessageRecord& r) { r.function = FunctionCode::kWriteException; }),
                  ReplyMatch::Unrelated},
        MatchCase{"OtherFunction", kRead, kWrite, ReplyMatch::Unrelated},
        MatchCase{"OtherStation", kRead, With(kRead, [](MessageRecord& r) { r.station = 2; }),
                  ReplyMatch::Unrelated},
        MatchCase{"OtherAddress", kRead, With(kRead, [](MessageRecord& r) { r.SetAddress(0x0103); }),
                  ReplyMatch::Unrelated},
        MatchCase{"RefusalOfThisRegister", kWrite, MessageRecord::Refused(1, 0x01, 0x02),
                  ReplyMatch::Refusal},
        MatchCase{"RefusalOfAnotherRegisterEndsTheWaitUnanswered", kWrite,
                  MessageRecord::Refused(1, 0x01, 0x03), ReplyMatch::NoAnswer},
        MatchCase{"NoAnswerRecord", kRead, MessageRecord::NoAnswer(), ReplyMatch::NoAnswer},
        MatchCase{"FailedExchangeOfTheSameRegister", kWrite,
                  With(kWrite, [](MessageRecord& r) { r.function = MessageRecord::kFunctionFailed; }),
                  ReplyMatch::NoAnswer},
        MatchCase{"UnreliableOfThisRequest", kReadTen,
                  MessageRecord::Unreliable(kReadTen, LineAnomaly::SecondAnswer), ReplyMatch::Unreliable},
        MatchCase{"WrongAnswerOfThisRequest", kWrite,
                  MessageRecord::WrongAnswer(kWrite, AnswerMisfit::OtherRegister), ReplyMatch::WrongAnswer},
        MatchCase{"UnreliableOfAnotherRegisterEndsTheWaitUnanswered", kRead,
                  MessageRecord::Unreliable(MessageRecord::ReadRequest(1, 0x0103, 1), LineAnomaly::LateAnswer),
                  ReplyMatch::NoAnswer},
        MatchCase{"WrongAnswerOfAnotherStationEndsTheWaitUnanswered", kRead,
                  MessageRecord::WrongAnswer(MessageRecord::ReadRequest(2, 0x0102, 1), AnswerMisfit::WrongCount),
                  ReplyMatch::NoAnswer},
        MatchCase{"UnreliableOfAWriteEndsTheWaitOfAReadUnanswered", kRead,
                  MessageRecord::Unreliable(MessageRecord::WriteRequest(1, 0x0102, 5), LineAnomaly::SecondAnswer),
                  ReplyMatch::NoAnswer}),
    [](const auto& info) { return info.param.name; });
}  // namespace
