#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
    // Reads one register at each address, telling progress after each answer. The serial link answers
    // every request with exactly one record, in request order, so there the requests are queued together
    // as the window's read-all does; the other links stay silent on a missing answer and go one by one.
    std::vector<Result> ReadEach(uint32_t station, const std::vector<uint32_t>& addresses,
                                 const std::function<void(size_t done)>& progress);

    // Consecutive registers read together: first and count (1 to MessageRecord::kMaxRegisters).
    struct Block {
        uint32_t first = 0;
        int count = 1;
    };
    // Splits addresses into blocks of consecutive registers, in the order given, none longer than the
    // longest read a reply carries.
    static std::vector<Block> ConsecutiveBlocks(const std::vector<uint32_t>& addresses);
    // Reads every block in one request and returns one result per register, in block order. A block the
    // drive refuses with an exception is read again register by register, so that one register the
    // drive does not know never hides its neighbours. Only the serial link reads several registers in
    // one request; the other links read each register alone.
    std::vector<Result> ReadBlocks(uint32_t station, const std::vector<Block>& blocks,
                                   const std::function<void(size_t done)>& progress);

private:
    static constexpr size_t kBatch = 100;

    Result Exchange(const MessageRecord& request);
    // answered(n) is told the number answered so far in this batch.
    std::vector<Result> ExchangeInOrder(const std::vector<MessageRecord>& requests,
                                        const std::function<void(size_t answered)>& answered);
    // The outcome of reply for request, or false when the reply belongs to another exchange.
    static bool Classify(const MessageRecord& reply, const MessageRecord& request, Result& result);
    int WaitLimitMs() const;

    CommContext& context;
    ReplyCollector collector;
};
