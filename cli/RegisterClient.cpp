/*
 * Puts register requests on the context's queue and takes the replies from the collector's inbox,
 * which is attached to the exchange thread for the client's lifetime. Single requests go through
 * Exchange, which skips replies to other exchanges; batches go through ExchangeInOrder, which
 * pairs replies with requests by position. Both use Classify to turn a reply into a Result and
 * WaitLimitMs to bound the wait.
 */
#include "cli/RegisterClient.h"

#include <algorithm>
#include <chrono>

#include "comm/Thread.h"

RegisterClient::RegisterClient(CommContext& context) : context(context) {
    context.exchangeThread->Attach(&collector);
}

RegisterClient::~RegisterClient() {
    // Done in the destructor's body, while the collector still exists; the members are destroyed
    // after it.
    context.exchangeThread->Detach(&collector);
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
    const int perSend = std::max(context.communicationTimeout, 50) + 30;
    // With a timeout of 100 ms and 3 resends this is 130 * 4 + 300 = 820 ms. Timeouts under 50
    // count as 50, and at least one resend is allowed for.
    return perSend * (std::max(context.resendCount, 1) + 1) + 300;
}

bool RegisterClient::Classify(const MessageRecord& reply, const MessageRecord& request, Result& result) {
    // Cleared first, so a caller that ignores the return value finds NoAnswer when the reply does
    // not fit.
    result = Result{};
    const bool sameExchange = reply.station == request.station && reply.addressHigh == request.addressHigh &&
                              reply.addressLow == request.addressLow;
    if (reply.IsFailure()) {
        // A drive's error answer names the request; the serial no-answer record names nothing.
        if (sameExchange && reply.byteCount == 1 && reply.data[0] == 0x86) result.outcome = Outcome::Refused;
        // Any failure record ends the exchange; unless it was a refusal, the outcome stays
        // NoAnswer.
        return true;
    }
    if (!sameExchange) return false;
    if (reply.function == (request.function | 0x80)) {
        result.outcome = Outcome::Exception;
        result.exceptionCode = reply.data[0];
        return true;
    }
    if (!ReplyMatches(reply, request)) return false;
    result.outcome = Outcome::Answered;
    for (int i = 0; i < reply.byteCount / 2; ++i) result.values.push_back(reply.Value(i));
    return true;
}

RegisterClient::Result RegisterClient::Exchange(const MessageRecord& request) {
    collector.Inbox().Reset();
    Result result;
    // A request that could not be queued will get no reply, so NoAnswer is returned without
    // waiting.
    if (!context.requestQueue->Put(request)) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitLimitMs());
    while (std::chrono::steady_clock::now() < deadline) {
        MessageRecord reply{};
        while (collector.Inbox().Get(reply)) {
            if (Classify(reply, request, result)) return result;
        }
        collector.WaitForReply(Thread::kCycle);
    }
    return Result{};
}

std::vector<RegisterClient::Result> RegisterClient::ExchangeInOrder(
    const std::vector<MessageRecord>& requests, const std::function<void(size_t answered)>& progress) {
    collector.Inbox().Reset();
    std::vector<Result> results(requests.size());
    // Queuing stops at the first request the queue does not take. Only the queued ones are waited
    // for; the rest keep their initial NoAnswer.
    size_t queued = 0;
    while (queued < requests.size() && context.requestQueue->Put(requests[queued])) ++queued;
    size_t answered = 0;
    // The limit covers the whole batch: 3 queued requests at 820 ms each give 2460 ms.
    const auto limit = std::chrono::milliseconds(WaitLimitMs() * static_cast<int>(queued));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (answered < queued && std::chrono::steady_clock::now() < deadline) {
        MessageRecord reply{};
        while (answered < queued && collector.Inbox().Get(reply)) {
            // One record per request, in request order: a reply that does not fit its request is a failure.
            Classify(reply, requests[answered], results[answered]);
            progress(++answered);
        }
        if (answered < queued) collector.WaitForReply(Thread::kCycle);
    }
    return results;
}

// Returns one result per address, in the order given, also for addresses that got no answer.
std::vector<RegisterClient::Result> RegisterClient::ReadEach(
    uint32_t station, const std::vector<uint32_t>& addresses,
    const std::function<void(size_t done)>& progress) {
    std::vector<Result> results;
    results.reserve(addresses.size());
    if (context.linkType != CommContext::kSerialLink) {
        for (uint32_t address : addresses) {
            results.push_back(Read(station, address, 1));
            progress(results.size());
        }
        return results;
    }
    // 250 addresses go out as batches of 100, 100 and 50, each finished before the next is queued.
    for (size_t first = 0; first < addresses.size(); first += kBatch) {
        std::vector<MessageRecord> batch;
        for (size_t i = first; i < std::min(addresses.size(), first + kBatch); ++i) {
            batch.push_back(MessageRecord::ReadRequest(station, addresses[i], 1));
        }
        // Turns the batch's count into one over all addresses: the 5th answer of the second batch
        // reports 105.
        const auto answered = [&](size_t n) { progress(first + n); };
        for (Result& result : ExchangeInOrder(batch, answered)) results.push_back(std::move(result));
    }
    return results;
}
