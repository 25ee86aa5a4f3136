#include "layers/RegisterClient.h"

#include <algorithm>
#include <chrono>

namespace {
// The caller is no worker with a cycle to keep: it sleeps until a reply arrives or its wait is over.
std::chrono::microseconds TimeLeft(std::chrono::steady_clock::time_point deadline) {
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
    exchange.Detach(&collector);
}

RegisterClient::Result RegisterClient::Read(uint32_t station, uint32_t address, int count) {
    return Exchange(MessageRecord::ReadRequest(station, address, static_cast<uint8_t>(count)));
}

RegisterClient::Result RegisterClient::Write(uint32_t station, uint32_t address, uint16_t value) {
    return Exchange(MessageRecord::WriteRequest(station, address, value));
}

int RegisterClient::WaitLimitMs() const {
    // Every send may take the timeout plus a polling cycle or two; the links that post nothing on
    // silence are given up on after the same time.
    const int perSend = std::max(link.timeoutMs, 50) + 30;
    const int exchange = perSend * (std::max(link.resendCount, 1) + 1);
    // After an answer that came late the serial link lets the line fall quiet before the next request:
    // as long again as the exchange took, and a timeout more.
    const int quietLine = link.answersEveryRequest ? exchange + perSend : 0;
    // A spoiled exchange is asked again after the line fell quiet, up to one time more than the resends.
    const int tries = link.answersEveryRequest ? std::max(link.resendCount, 1) + 2 : 1;
    return tries * (exchange + quietLine) + 300;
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
        case ReplyMatch::Unreliable:
            result.outcome = Outcome::Unreliable;
            result.anomaly = reply.Anomaly();
            return true;
        case ReplyMatch::WrongAnswer:
            result.outcome = Outcome::WrongAnswer;
            result.misfit = reply.Misfit();
            return true;
    }
    return false;
}

RegisterClient::Result RegisterClient::Exchange(const MessageRecord& request) {
    collector.Clear();
    Result result;
    if (!requestQueue.Put(request)) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitLimitMs());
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
    size_t queued = 0;
    while (queued < requests.size() && requestQueue.Put(requests[queued])) ++queued;
    size_t answered = 0;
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
    for (size_t first = 0; first < addresses.size(); first += kBatch) {
        std::vector<MessageRecord> batch;
        for (size_t i = first; i < std::min(addresses.size(), first + kBatch); ++i) {
            batch.push_back(MessageRecord::ReadRequest(station, addresses[i], 1));
        }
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

namespace {
// The drive spoke: whatever it said, it is there.
bool Heard(RegisterClient::Outcome outcome) {
    switch (outcome) {
        case RegisterClient::Outcome::Answered:
        case RegisterClient::Outcome::Exception:
        case RegisterClient::Outcome::Refused:
        case RegisterClient::Outcome::WrongEcho:
        case RegisterClient::Outcome::WrongAnswer:
            return true;
        case RegisterClient::Outcome::NoAnswer:
        case RegisterClient::Outcome::LinkLost:
        case RegisterClient::Outcome::Unreliable:
            return false;
    }
    return false;
}

// A block that ended so is read again register by register.
bool ReadAgainAlone(RegisterClient::Outcome outcome) {
    switch (outcome) {
        case RegisterClient::Outcome::Exception:
        case RegisterClient::Outcome::NoAnswer:
        case RegisterClient::Outcome::Unreliable:
        case RegisterClient::Outcome::WrongAnswer:
            return true;
        case RegisterClient::Outcome::Answered:
        case RegisterClient::Outcome::Refused:
        case RegisterClient::Outcome::WrongEcho:
        case RegisterClient::Outcome::LinkLost:
            return false;
    }
    return false;
}

// A block that ended so, while its registers alone are answered, says the drive does not serve block
// reads. An unreliable block says only that the line was spoiled, and a refused one that a register is
// unknown.
bool BlockReadsIgnored(RegisterClient::Outcome outcome) {
    return outcome == RegisterClient::Outcome::NoAnswer || outcome == RegisterClient::Outcome::WrongAnswer;
}

// A register read alone that the drive answered as asked: with its value, or its exception.
bool AnsweredAlone(RegisterClient::Outcome outcome) {
    return outcome == RegisterClient::Outcome::Answered || outcome == RegisterClient::Outcome::Exception;
}
}  // namespace

bool RegisterClient::TakesBlockReads(uint32_t station) const {
    return withoutBlockReads.count(station) == 0;
}

std::vector<uint32_t> RegisterClient::StationsWithoutBlockReads() const {
    return {withoutBlockReads.begin(), withoutBlockReads.end()};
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
    bool heard = false;   // the station answered something in this read
    bool silent = false;  // it answered neither a block nor the block's first register alone
    size_t next = 0;
    while (next < blocks.size()) {
        const size_t settled = results.size();
        if (!TakesBlockReads(station)) {
            const std::vector<uint32_t> rest(addresses.begin() + static_cast<std::ptrdiff_t>(settled),
                                             addresses.end());
            for (Result& one : ReadEach(station, rest, [&](size_t n) { progress(settled + n); }))
                results.push_back(std::move(one));
            break;
        }
        // Until the station has answered (or proved silent), one block at a time: a drive that ignores
        // block reads is found at its first block instead of after a batch of timeouts.
        const size_t end = heard || silent ? std::min(blocks.size(), next + kBatch) : next + 1;
        ReadBatchOfBlocks(station, blocks, next, end, results, settled, heard, silent, progress);
        next = end;
    }
    return results;
}

void RegisterClient::ReadBatchOfBlocks(uint32_t station, const std::vector<Block>& blocks, size_t first,
                                       size_t end, std::vector<Result>& results, size_t place, bool& heard,
                                       bool& silent, const std::function<void(size_t done)>& progress) {
    std::vector<MessageRecord> batch;
    for (size_t i = first; i < end; ++i) {
        batch.push_back(MessageRecord::ReadRequest(station, blocks[i].first, static_cast<uint8_t>(blocks[i].count)));
    }
    size_t registersAnswered = 0;
    const auto answered = [&](size_t n) {
        registersAnswered += static_cast<size_t>(blocks[first + n - 1].count);
        progress(place + registersAnswered);
    };
    const std::vector<Result> blockResults = ExchangeInOrder(batch, answered);

    // Registers of failed blocks, read again one by one; their place in results, and their block.
    std::vector<uint32_t> retryAddresses;
    std::vector<size_t> retryPlaces;
    std::vector<size_t> retryBlocks;
    for (size_t i = first; i < end; ++i) {
        const Block& block = blocks[i];
        const Result& blockResult = blockResults[i - first];
        heard = heard || Heard(blockResult.outcome);
        const bool again = block.count > 1 && ReadAgainAlone(blockResult.outcome) &&
                           !(silent && blockResult.outcome == Outcome::NoAnswer);
        for (int r = 0; r < block.count; ++r) {
            Result one = blockResult;
            one.values.clear();
            if (blockResult.outcome == Outcome::Answered) {
                if (static_cast<size_t>(r) < blockResult.values.size()) {
                    one.values.push_back(blockResult.values[static_cast<size_t>(r)]);
                } else {
                    one.outcome = Outcome::NoAnswer;  // a reply shorter than asked for
                }
            }
            if (again) {
                retryAddresses.push_back(block.first + static_cast<uint32_t>(r));
                retryPlaces.push_back(results.size());
                retryBlocks.push_back(i);
            }
            results.push_back(std::move(one));
        }
    }
    if (retryAddresses.empty()) return;

    // A station not heard yet is asked its first register alone before the others: one that answers
    // neither is silent, not particular about block reads, and its registers are not waited for twice.
    if (!heard) {
        const Result probe = ReadEach(station, {retryAddresses.front()}, [](size_t) {}).front();
        results[retryPlaces.front()] = probe;
        if (!Heard(probe.outcome) && probe.outcome != Outcome::Unreliable) {
            silent = probe.outcome == Outcome::NoAnswer;
            return;
        }
        if (BlockReadsIgnored(blockResults[retryBlocks.front() - first].outcome) && AnsweredAlone(probe.outcome))
            withoutBlockReads.insert(station);
        heard = Heard(probe.outcome);
        retryAddresses.erase(retryAddresses.begin());
        retryPlaces.erase(retryPlaces.begin());
        retryBlocks.erase(retryBlocks.begin());
    }
    const std::vector<Result> singles = ReadEach(station, retryAddresses, [](size_t) {});
    for (size_t k = 0; k < singles.size(); ++k) {
        results[retryPlaces[k]] = singles[k];
        if (BlockReadsIgnored(blockResults[retryBlocks[k] - first].outcome) && AnsweredAlone(singles[k].outcome))
            withoutBlockReads.insert(station);
    }
}
