#include "layers/RegisterClient.h"

#include <algorithm>
#include <chrono>

namespace {
// The caller is no worker with a cycle to keep: it sleeps until a reply arrives or its wait is over.
std::chrono::microseconds TimeLeft(std::chrono::steady_clock::time_point deadline) {
    // The deadline may pass between the caller's loop check and this subtraction; the clamp to
    // zero keeps a negative wait from reaching the collector.
    const auto left = deadline - std::chrono::steady_clock::now();
    return std::max(std::chrono::duration_cast<std::chrono::microseconds>(left),
                    std::chrono::microseconds(0));
}
}  // namespace

#include "layers/ReplyMatch.h"

RegisterClient::RegisterClient(ThreadReporter& exchange, RecordQueue& requestQueue, LinkBehaviour link)
    : exchange(exchange), requestQueue(requestQueue), link(link) {
    exchange.Attach(&collector);
}

RegisterClient::~RegisterClient() {
    // Detached in the destructor body, while the collector still exists: members are destroyed
    // only after it, and the exchange was given the collector's address.
    exchange.Detach(&collector);
}

RegisterClient::Result RegisterClient::Read(uint32_t station, uint32_t address, int count) {
    // The count is narrowed to one byte, so it must not exceed 255.
    return Exchange(MessageRecord::ReadRequest(station, address, static_cast<uint8_t>(count)));
}

RegisterClient::Result RegisterClient::Write(uint32_t station, uint32_t address, uint16_t value) {
    return Exchange(MessageRecord::WriteRequest(station, address, value));
}

int RegisterClient::WaitLimitMs() const {
    // Every send may take the timeout plus a polling cycle or two; the links that post nothing on
    // silence are given up on after the same time.
    const int perSend = std::max(link.timeoutMs, 50) + 30;
    // With the default 100 ms and one resend, perSend is 130 and exchange 260. A link that answers
    // every request adds 390 for the quiet line, 950 ms in all; the others wait 560 ms.
    const int exchange = perSend * (std::max(link.resendCount, 1) + 1);
    // After an answer that came late the serial link lets the line fall quiet before the next request:
    // as long again as the exchange took, and a timeout more.
    const int quietLine = link.answersEveryRequest ? exchange + perSend : 0;
    return exchange + quietLine + 300;
}

bool RegisterClient::Classify(const MessageRecord& reply, const MessageRecord& request, Result& result) {
    result = Result{};
    // The failures the services of the window take as no answer are told apart here.
    if (reply.IsLinkLost()) {
        result.outcome = Outcome::LinkLost;
        return true;
    }
    if (reply.IsWrongEcho() && reply.station == request.station && reply.Address() == request.Address()) {
        result.outcome = Outcome::WrongEcho;
        result.values.push_back(reply.EchoedValue());
        return true;
    }
    // No value, but the reason is kept for those who tell a silent address from a spoiled one.
    const bool namesRequest = reply.station == request.station && reply.Address() == request.Address() &&
                              reply.count == (request.function & 0xFF);
    if (namesRequest && reply.IsUnreliable()) {
        result.anomaly = reply.Anomaly();
        return true;
    }
    if (namesRequest && reply.IsWrongAnswer()) {
        result.misfit = reply.Misfit();
        return true;
    }
    switch (MatchReply(reply, request)) {
        case ReplyMatch::Unrelated:
            return false;
        case ReplyMatch::Answer:
            result.outcome = Outcome::Answered;
            for (int i = 0; i < reply.byteCount / 2; ++i) result.values.push_back(reply.Value(i));
            return true;
        case ReplyMatch::Exception:
            result.outcome = Outcome::Exception;
            result.exceptionCode = reply.data[0];
            return true;
        case ReplyMatch::Refusal:
            result.outcome = Outcome::Refused;
            return true;
        case ReplyMatch::NoAnswer:
            return true;
    }
    return false;
}

RegisterClient::Result RegisterClient::Exchange(const MessageRecord& request) {
    // Must come before Put: it drops late replies of an earlier exchange and restarts the arrival
    // count, and after Put it could wipe out the answer itself.
    collector.Clear();
    Result result;
    // A request the queue did not take can bring no reply, so the call returns NoAnswer at once.
    if (!requestQueue.Put(request)) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitLimitMs());
    // Counts the records taken since Clear, unrelated ones included, so that waiting for taken + 1
    // sleeps until a new one arrives.
    long taken = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        MessageRecord reply{};
        while (collector.Inbox().Get(reply)) {
            ++taken;
            if (Classify(reply, request, result)) return result;
        }
        collector.WaitForArrivals(taken + 1, TimeLeft(deadline));
    }
    return Result{};
}

std::vector<RegisterClient::Result> RegisterClient::ExchangeInOrder(
    const std::vector<MessageRecord>& requests, const std::function<void(size_t answered)>& progress) {
    collector.Clear();
    std::vector<Result> results(requests.size());
    // The queue may take only the first part of the requests. Only that part is awaited and
    // reported as progress; the rest keep their NoAnswer results.
    size_t queued = 0;
    while (queued < requests.size() && requestQueue.Put(requests[queued])) ++queued;
    size_t answered = 0;
    // One limit covers the whole run: 100 queued requests at 950 ms each may take up to 95
    // seconds. Results not reached by then stay NoAnswer.
    const auto limit = std::chrono::milliseconds(WaitLimitMs() * static_cast<int>(queued));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (answered < queued && std::chrono::steady_clock::now() < deadline) {
        MessageRecord reply{};
        while (answered < queued && collector.Inbox().Get(reply)) {
            // One record per request, in request order: a reply that does not fit its request is a failure.
            Classify(reply, requests[answered], results[answered]);
            progress(++answered);
        }
        // Woken for several answers at a time: the link answers one request after the other anyway.
        if (answered < queued) {
            // The target is a total since Clear, and answered equals the records taken so far.
            // With 96 of 100 answered it is 100, not 104, which would never be reached.
            const size_t awaited = std::min(queued, answered + kAnswersPerWake);
            collector.WaitForArrivals(static_cast<long>(awaited), TimeLeft(deadline));
        }
    }
    return results;
}

std::vector<RegisterClient::Result> RegisterClient::ReadEach(
    uint32_t station, const std::vector<uint32_t>& addresses,
    const std::function<void(size_t done)>& progress) {
    std::vector<Result> results;
    results.reserve(addresses.size());
    if (!link.answersEveryRequest) {
        for (uint32_t address : addresses) {
            results.push_back(Read(station, address, 1));
            progress(results.size());
        }
        return results;
    }
    // 250 addresses go out as 100, 100 and 50, so a run stays below the capacity of the
    // collector's inbox.
    for (size_t first = 0; first < addresses.size(); first += kBatch) {
        std::vector<MessageRecord> batch;
        for (size_t i = first; i < std::min(addresses.size(), first + kBatch); ++i) {
            batch.push_back(MessageRecord::ReadRequest(station, addresses[i], 1));
        }
        // The batch counts from one again, so its start is added: the fifth answer of the batch
        // starting at 200 reports 205.
        const auto answered = [&](size_t n) { progress(first + n); };
        for (Result& result : ExchangeInOrder(batch, answered)) results.push_back(std::move(result));
    }
    return results;
}

std::vector<RegisterClient::Block> RegisterClient::ConsecutiveBlocks(const std::vector<uint32_t>& addresses) {
    std::vector<Block> blocks;
    for (uint32_t address : addresses) {
        if (!blocks.empty()) {
            Block& last = blocks.back();
            // Addresses 10, 11, 12, 20 give the blocks {10, 3} and {20, 1}. A repeated or
            // descending address starts a new block, so the order and number of registers stay as
            // given.
            if (address == last.first + static_cast<uint32_t>(last.count) &&
                last.count < MessageRecord::kMaxRegisters) {
                ++last.count;
                continue;
            }
        }
        blocks.push_back({address, 1});
    }
    return blocks;
}

std::vector<RegisterClient::Result> RegisterClient::ReadBlocks(
    uint32_t station, const std::vector<Block>& blocks, const std::function<void(size_t done)>& progress) {
    std::vector<uint32_t> addresses;
    for (const Block& block : blocks) {
        for (int i = 0; i < block.count; ++i) addresses.push_back(block.first + static_cast<uint32_t>(i));
    }
    if (!link.answersEveryRequest) return ReadEach(station, addresses, progress);

    std::vector<Result> results;
    results.reserve(addresses.size());
    // Registers of refused blocks, read again one by one at the end; their place in results.
    std::vector<uint32_t> retryAddresses;
    // Runs parallel to retryAddresses: the same index names the register and its place.
    std::vector<size_t> retryPlaces;
    for (size_t first = 0; first < blocks.size(); first += kBatch) {
        const size_t end = std::min(blocks.size(), first + kBatch);
        std::vector<MessageRecord> batch;
        for (size_t i = first; i < end; ++i) {
            batch.push_back(
                MessageRecord::ReadRequest(station, blocks[i].first, static_cast<uint8_t>(blocks[i].count)));
        }
        const size_t settledBefore = results.size();
        size_t registersAnswered = 0;
        // Here n counts blocks while progress counts registers. It rises by one per call, so each
        // block is added once: blocks of 3 and 2 registers report 3, then 5.
        const auto answered = [&](size_t n) {
            registersAnswered += static_cast<size_t>(blocks[first + n - 1].count);
            progress(settledBefore + registersAnswered);
        };
        const std::vector<Result> blockResults = ExchangeInOrder(batch, answered);
        for (size_t i = first; i < end; ++i) {
            const Block& block = blocks[i];
            const Result& blockResult = blockResults[i - first];
            for (int r = 0; r < block.count; ++r) {
                Result one;
                one.outcome = blockResult.outcome;
                one.exceptionCode = blockResult.exceptionCode;
                if (blockResult.outcome == Outcome::Answered) {
                    if (static_cast<size_t>(r) < blockResult.values.size()) {
                        one.values.push_back(blockResult.values[static_cast<size_t>(r)]);
                    } else {
                        one.outcome = Outcome::NoAnswer;  // a reply shorter than asked for
                    }
                }
                // A block of one register is not retried, as the same request has just been
                // refused.
                if (blockResult.outcome == Outcome::Exception && block.count > 1) {
                    retryAddresses.push_back(block.first + static_cast<uint32_t>(r));
                    // Taken before the push below, so the size is the index this register's result
                    // is about to get.
                    retryPlaces.push_back(results.size());
                }
                results.push_back(std::move(one));
            }
        }
    }
    if (!retryAddresses.empty()) {
        // Progress is left silent here because these registers were already counted with their
        // blocks. The results come back in the order of retryAddresses, so each replaces the
        // block's exception at its noted place.
        const std::vector<Result> singles = ReadEach(station, retryAddresses, [](size_t) {});
        for (size_t i = 0; i < singles.size(); ++i) results[retryPlaces[i]] = singles[i];
    }
    return results;
}
