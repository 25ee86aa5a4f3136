/*
 * Keeps the requests still waiting for an answer and the time of the last progress under one
 * mutex, so different threads can fill and empty the list. Begin opens a numbered operation and
 * Add fills it; matching replies then remove one entry at a time, and Expire hands over what is
 * left once progress has stalled.
 */
#include "layers/OutstandingRequests.h"

#include <algorithm>

#include "layers/ReplyMatch.h"

uint64_t OutstandingRequests::Begin(std::chrono::milliseconds watchdogTime, Clock::time_point now) {
    std::lock_guard guard(lock);
    waiting.clear();
    total = 0;
    watchdog = watchdogTime;
    lastProgress = now;
    return ++operation;
}

// Does not restart the watchdog: requests added after an expiry need a Hold, or the next Expire
// may give them up at once.
void OutstandingRequests::Add(const MessageRecord& request) {
    std::lock_guard guard(lock);
    waiting.push_back(request);
    ++total;
}

void OutstandingRequests::Cancel() {
    std::lock_guard guard(lock);
    waiting.clear();
    total = 0;
    // A number handed out by Begin no longer equals Operation() from here on.
    ++operation;
}

bool OutstandingRequests::Take(const MessageRecord& reply, Clock::time_point now) {
    return TakeRequest(reply, now).has_value();
}

std::optional<MessageRecord> OutstandingRequests::TakeRequest(const MessageRecord& reply,
                                                              Clock::time_point now) {
    // The link's no-answer record names nothing; the records that name their request end it, even
    // though they carry no value.
    if (reply.IsFailure() && !reply.IsUnreliable() && !reply.IsWrongAnswer()) return std::nullopt;
    std::lock_guard guard(lock);
    // The oldest match wins, so of two identical requests one reply ends the first and the other
    // keeps waiting.
    auto match = std::find_if(waiting.begin(), waiting.end(), [&](const MessageRecord& request) {
        switch (MatchReply(reply, request)) {
            case ReplyMatch::Answer:
            case ReplyMatch::Exception:
            case ReplyMatch::Unreliable:
            case ReplyMatch::WrongAnswer:
                return true;
            case ReplyMatch::Unrelated:
            case ReplyMatch::Refusal:
            case ReplyMatch::NoAnswer:
                return false;
        }
        return false;
    });
    if (match == waiting.end()) return std::nullopt;
    // Copied first, because erase invalidates the iterator.
    const MessageRecord request = *match;
    waiting.erase(match);
    lastProgress = now;
    return request;
}

std::optional<MessageRecord> OutstandingRequests::TakeFailedRequest(const MessageRecord& failure,
                                                                    Clock::time_point now) {
    if (!failure.IsUnreliable() && !failure.IsWrongAnswer()) return std::nullopt;
    std::lock_guard guard(lock);
    // The record carries the request's function: a read and a write of one register differ.
    auto match = std::find_if(waiting.begin(), waiting.end(), [&](const MessageRecord& request) {
        const ReplyMatch named = MatchReply(failure, request);
        return named == ReplyMatch::Unreliable || named == ReplyMatch::WrongAnswer;
    });
    if (match == waiting.end()) return std::nullopt;
    const MessageRecord request = *match;
    waiting.erase(match);
    lastProgress = now;
    return request;
}

void OutstandingRequests::Hold(Clock::time_point now) {
    std::lock_guard guard(lock);
    lastProgress = now;
}

OutstandingRequests::Unanswered OutstandingRequests::Expire(Clock::time_point now) {
    std::lock_guard guard(lock);
    Unanswered result;
    // Exactly the watchdog time is still in time: with 3000 ms, 3000 ms of silence returns an
    // empty result and 3001 ms expires.
    if (waiting.empty() || now - lastProgress <= watchdog) return result;
    result.operation = operation;
    result.total = total;
    // The swap leaves nothing waiting, so a loss is returned once; number and total stay, and
    // later Adds still count toward this operation.
    result.requests.swap(waiting);
    return result;
}

uint64_t OutstandingRequests::Operation() const {
    std::lock_guard guard(lock);
    return operation;
}

std::size_t OutstandingRequests::Count() const {
    std::lock_guard guard(lock);
    return waiting.size();
}

// Counts every Add since Begin, answered or not: one block request replaced by ten single reads
// gives 11.
int OutstandingRequests::Total() const {
    std::lock_guard guard(lock);
    return total;
}
