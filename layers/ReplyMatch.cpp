#include "layers/ReplyMatch.h"

ReplyMatch MatchReply(const MessageRecord& reply, const MessageRecord& request) {
    const bool sameRegister = reply.station == request.station && reply.addressHigh == request.addressHigh &&
                              reply.addressLow == request.addressLow;
    if (reply.IsFailure()) {
        if (!sameRegister) return ReplyMatch::NoAnswer;
        if (reply.IsRefusal()) return ReplyMatch::Refusal;
        // These name their request whole: its function travels in count.
        const bool sameRequest = reply.count == static_cast<uint8_t>(request.function);
        if (sameRequest && reply.IsUnreliable()) return ReplyMatch::Unreliable;
        if (sameRequest && reply.IsWrongAnswer()) return ReplyMatch::WrongAnswer;
        return ReplyMatch::NoAnswer;
    }
    if (!sameRegister) return ReplyMatch::Unrelated;
    if (reply.function == FunctionCode::ExceptionOf(request.function)) return ReplyMatch::Exception;
    // Only the full answer is a value: a read of exactly the registers asked, a write echo of the value
    // written.
    return ReplyAnswers(reply, request) ? ReplyMatch::Answer : ReplyMatch::Unrelated;
}
