#include "layers/ReplyMatch.h"

ReplyMatch MatchReply(const MessageRecord& reply, const MessageRecord& request) {
    const bool sameRegister = reply.station == request.station && reply.addressHigh == request.addressHigh &&
                              reply.addressLow == request.addressLow;
    // These name their request down to its function (kept in count); like every other failure that
    // does not name this request, one naming another ends the wait unanswered.
    if ((reply.IsUnreliable() || reply.IsWrongAnswer()) && sameRegister &&
        reply.count == static_cast<uint8_t>(request.function)) {
        return reply.IsUnreliable() ? ReplyMatch::Unreliable : ReplyMatch::WrongAnswer;
    }
    if (reply.IsFailure())
        return sameRegister && reply.IsRefusal() ? ReplyMatch::Refusal : ReplyMatch::NoAnswer;
    if (!sameRegister) return ReplyMatch::Unrelated;
    if (reply.function == FunctionCode::ExceptionOf(request.function)) return ReplyMatch::Exception;
    // Only the full answer is a value: a read of exactly the registers asked, a write echo of the value
    // written.
    return ReplyAnswers(reply, request) ? ReplyMatch::Answer : ReplyMatch::Unrelated;
}
