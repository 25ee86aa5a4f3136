#include "layers/RegisterClient.h"

#include <algorithm>
#include <chrono>
#include <thread>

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
    return perSend * (std::max(link.resendCount, 1) + 1) + 300;
}

bool RegisterClient::Classify(const MessageRecord& reply, const MessageRecord& request, Result& result) {
    result = Result{};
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
    collector.Inbox().Reset();
    Result result;
    if (!requestQueue.Put(request)) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitLimitMs());
    while (std::chrono::steady_clock::now() < deadline) {
        MessageRecord reply{};
        while (collector.Inbox().Get(reply)) {
            if (Classify(reply, request, result)) return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Result{};
}

std::vector<RegisterClient::Result> RegisterClient::ExchangeInOrder(
    const std::vector<MessageRecord>& requests, const std::function<void(size_t answered)>& progress) {
    collector.Inbox().Reset();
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
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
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
