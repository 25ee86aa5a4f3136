#include "layers/ReplyMatch.h"

ReplyMatch MatchReply(const MessageRecord& reply, const MessageRecord& request) {
    const bool sameRegister = reply.station == request.station && reply.addressHigh == request.addressHigh &&
                              reply.addressLow == request.addressLow;
    if (reply.IsFailure())
        return sameRegister && reply.IsRefusal() ? ReplyMatch::Refusal : ReplyMatch::NoAnswer;
    if (!sameRegister) return ReplyMatch::Unrelated;
    if (reply.function == FunctionCode::ExceptionOf(request.function)) return ReplyMatch::Exception;
    if (reply.function != request.function) return ReplyMatch::Unrelated;
    const bool wholeRead = request.function != FunctionCode::kReadRegisters || request.count <= 1 ||
                           reply.byteCount == 2 * request.count;
    return wholeRead ? ReplyMatch::Answer : ReplyMatch::Unrelated;
}
