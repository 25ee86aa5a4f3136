#pragma once

#include "protocol/MessageRecord.h"

// How a reply taken from the exchange thread stands to the request a service waits for. The one rule
// every service applies: a reply belongs to a request when station and address agree and its function is
// the request's own (an answer: a read must carry every register asked, a write echo the value written) or
// the request's exception. A failure record ends the wait: the drive's refusal when it names the request,
// the link's verdict that no clean answer could be had or that only misfitting answers came when it names
// the request (station, register and function), otherwise the link gave up (the serial no-answer record
// names nothing). None of the failures carries a value.
enum class ReplyMatch {
    Unrelated,  // belongs to another exchange
    Answer,
    Exception,  // data[0] holds the exception code
    Refusal,    // refused without an exception code
    NoAnswer,
    Unreliable,   // the line was spoiled for this request; Anomaly() says how
    WrongAnswer,  // only well-formed answers that do not fit this request came; Misfit() says how
};

ReplyMatch MatchReply(const MessageRecord& reply, const MessageRecord& request);
