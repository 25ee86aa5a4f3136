#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "comm/RecordQueue.h"
#include "comm/ThreadReporter.h"
#include "layers/ReplyCollector.h"
#include "protocol/LineAnomaly.h"

// Reads and writes drive registers through the application's own road: the RequestQueue, the exchange
// thread and the open link, waiting for the matching reply. Used from one thread at a time.
class RegisterClient {
public:
    enum class Outcome {
        Answered,
        Exception,  // the drive's exception reply, with its code
        Refused,    // the drive's error answer without a code (CAN links answer a refused write so)
        NoAnswer,
        WrongEcho,  // a write echoed with another value than the one written (in values)
        LinkLost,   // the link's line went away: nothing more can be asked
    };

    struct Result {
        Outcome outcome = Outcome::NoAnswer;
        int exceptionCode = 0;
        std::vector<uint16_t> values;  // read values, or the echoed written value
        // With NoAnswer: the link heard frames but none it could attribute to the request (what spoiled
        // the last try), or only well-formed answers that did not fit it (how they differed). Both None
        // when the line stayed silent.
        LineAnomaly anomaly = LineAnomaly::None;
        AnswerMisfit misfit = AnswerMisfit::None;
    };

    // What the client must know of the open link to wait the right time.
    struct LinkBehaviour {
        int timeoutMs = 100;
        int resendCount = 1;
        // The serial link posts exactly one record per request, in request order (a no-answer record when
        // the drive stays silent); the others post nothing on silence.
        bool answersEveryRequest = true;
    };

    // Attaches to exchange as a service observer until destroyed; requests go on requestQueue.
    RegisterClient(ThreadReporter& exchange, RecordQueue& requestQueue, LinkBehaviour link);
    ~RegisterClient();
    RegisterClient(const RegisterClient&) = delete;
    RegisterClient& operator=(const RegisterClient&) = delete;

    Result Read(uint32_t station, uint32_t address, int count);
    Result Write(uint32_t station, uint32_t address, uint16_t value);
    // Reads one register at each address, telling progress as answers come in. The serial link answers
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
    // How many answers of a batch a wake-up of the caller takes in; progress is told as often.
    static constexpr size_t kAnswersPerWake = 8;
    static_assert(kBatch < static_cast<size_t>(ReplyCollector::kInboxCapacity));

    Result Exchange(const MessageRecord& request);
    // answered(n) is told the number answered so far in this batch.
    std::vector<Result> ExchangeInOrder(const std::vector<MessageRecord>& requests,
                                        const std::function<void(size_t answered)>& answered);
    // The outcome of reply for request, or false when the reply belongs to another exchange.
    static bool Classify(const MessageRecord& reply, const MessageRecord& request, Result& result);
    int WaitLimitMs() const;

    ThreadReporter& exchange;
    RecordQueue& requestQueue;
    const LinkBehaviour link;
    ReplyCollector collector;
};
