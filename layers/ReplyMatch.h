#pragma once

#include "protocol/MessageRecord.h"

// How a reply taken from the exchange thread stands to the request a service waits for. The one rule
// every service applies: a reply belongs to a request when station and address agree and its function is
// the request's own (an answer: a read must carry every register asked, a write echo the value written) or
// the request's exception. A failure record ends the wait: the drive's refusal when it names the request,
// otherwise the link gave up (the serial no-answer record names nothing). A record that names the request
// (station, register and function) and says no clean or fitting answer could be had is told apart.
enum class ReplyMatch {
    Unrelated,  // belongs to another exchange
    Answer,
    Exception,  // data[0] holds the exception code
    Refusal,    // refused without an exception code
    NoAnswer,
    Unreliable,   // the link could not have a clean answer to this request (what spoiled it in Anomaly())
    WrongAnswer,  // only well-formed answers came that do not fit this request (how in Misfit())
};

ReplyMatch MatchReply(const MessageRecord& reply, const MessageRecord& request);
