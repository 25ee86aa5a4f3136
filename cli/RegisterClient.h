#pragma once

#include <cstdint>
#include <vector>

#include "cli/ReplyCollector.h"
#include "comm/CommContext.h"

// Reads and writes drive registers through the application's own road: the RequestQueue, the exchange
// thread and the open link, waiting for the matching reply.
class RegisterClient {
public:
    enum class Outcome {
        Answered,
        Exception,  // the drive's exception reply, with its code
        Refused,    // the drive's error answer without a code (CAN links answer a refused write so)
        NoAnswer,
    };

    struct Result {
        Outcome outcome = Outcome::NoAnswer;
        int exceptionCode = 0;
        std::vector<uint16_t> values;  // read values, or the echoed written value
    };

    explicit RegisterClient(CommContext& context);
    ~RegisterClient();
    RegisterClient(const RegisterClient&) = delete;
    RegisterClient& operator=(const RegisterClient&) = delete;

    Result Read(uint32_t station, uint32_t address, int count);
    Result Write(uint32_t station, uint32_t address, uint16_t value);

private:
    Result Exchange(const MessageRecord& request);
    int WaitLimitMs() const;

    CommContext& context;
    ReplyCollector collector;
};
