#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Tells who sent each frame heard on a Modbus RTU line another master drives. The frame right after a
// request that has the same station and the shape of an answer to it is the drive's answer (a write's
// echo looks exactly like the write, so only its place tells them apart); otherwise an 8-byte read or
// write is the master's request, and a read answer or an exception whose request went unheard is still
// a drive's. Anything else (noise, other functions) is of unknown origin.
//
// When the time of each frame is known, a frame identical to the open request is told by its time: a
// drive echoes a write within its turnaround, while a master sends the same frame again only after its
// timeout. So an identical frame later than the resend limit (twice the answer time usual on the line,
// and never less than the minimum given) is the master's resend; an earlier one is the echo.
class FrameSenders {
public:
    enum class Sender { Master, Drive, Unknown };
    struct Heard {
        Sender sender = Sender::Unknown;
        bool resend = false;  // the master's request sent again, its first try unanswered
    };

    static constexpr int64_t kMinimumResendUs = 50000;

    explicit FrameSenders(int64_t minimumResendUs = kMinimumResendUs) : minimumResendUs(minimumResendUs) {}

    // The sender of the next frame heard, in the order heard, from its place alone.
    Sender Next(const uint8_t* frame, size_t length);
    // The same, for a frame whose first byte arrived at startUs (any steady clock, in order).
    Heard Next(const uint8_t* frame, size_t length, int64_t startUs);

    // How long after a request's start an identical frame is taken as its resend.
    int64_t ResendAfterUs() const;

private:
    Heard Classify(const uint8_t* frame, size_t length, const int64_t* startUs);

    int64_t minimumResendUs;
    std::vector<uint8_t> openRequest;  // the request still waiting for its answer
    int64_t openRequestUs = 0;
    int64_t usualAnswerUs = 0;  // a running mean of request-to-answer times; 0 before the first
};

const char* SenderWord(FrameSenders::Sender sender);
