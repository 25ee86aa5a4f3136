#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "protocol/MessageRecord.h"

// The requests of the running parameter operation that still wait for their answer, with the time of
// the last answer. Filled on the window thread when the operation starts, emptied by the layer's worker
// as answers arrive; a watchdog ends the operation when nothing has arrived for too long.
class OutstandingRequests {
public:
    using Clock = std::chrono::steady_clock;

    struct Unanswered {
        uint64_t operation = 0;
        int total = 0;
        std::vector<MessageRecord> requests;
    };

    // Starts a new operation (forgetting the previous one); returns its number.
    uint64_t Begin(std::chrono::milliseconds watchdog, Clock::time_point now = Clock::now());
    void Add(const MessageRecord& request);
    // Forgets the running operation, so nothing more counts toward it.
    void Cancel();

    // Removes the request the reply answers or refuses with an exception, by the one reply-matching
    // rule (a read answer carries every register asked, a write echo the value written), or that the
    // link's unreliable or wrong-answer record names, and restarts the watchdog; false when the reply
    // ends no outstanding request.
    bool Take(const MessageRecord& reply, Clock::time_point now = Clock::now());
    // Take, returning the request the reply answers (a block read matches only the read of its own
    // first register and count).
    std::optional<MessageRecord> TakeRequest(const MessageRecord& reply,
                                             Clock::time_point now = Clock::now());
    // Removes the request an unreliable or wrong-answer record names (station, register and function
    // agree) and restarts the watchdog; none when it names no outstanding request.
    std::optional<MessageRecord> TakeFailedRequest(const MessageRecord& failure,
                                                   Clock::time_point now = Clock::now());
    // Restarts the watchdog without an answer: the link holds the next request back on purpose.
    void Hold(Clock::time_point now = Clock::now());
    // When requests are left and nothing arrived within the watchdog time: ends the operation and
    // returns what went unanswered; otherwise returns an empty list.
    Unanswered Expire(Clock::time_point now = Clock::now());

    uint64_t Operation() const;
    std::size_t Count() const;
    int Total() const;

private:
    mutable std::mutex lock;
    std::vector<MessageRecord> waiting;
    uint64_t operation = 0;
    int total = 0;
    std::chrono::milliseconds watchdog{0};
    Clock::time_point lastProgress{};
};
