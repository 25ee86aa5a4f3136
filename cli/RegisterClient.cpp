#include "cli/RegisterClient.h"

#include <algorithm>
#include <chrono>
#include <thread>

RegisterClient::RegisterClient(CommContext& context) : context(context) {
    context.exchangeThread->Attach(&collector);
}

RegisterClient::~RegisterClient() {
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
    return perSend * (std::max(context.resendCount, 1) + 1) + 300;
}

RegisterClient::Result RegisterClient::Exchange(const MessageRecord& request) {
    collector.Inbox().Reset();
    Result result;
    if (!context.requestQueue->Put(request)) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitLimitMs());
    while (std::chrono::steady_clock::now() < deadline) {
        MessageRecord reply{};
        while (collector.Inbox().Get(reply)) {
            const bool sameExchange = reply.station == request.station &&
                                      reply.addressHigh == request.addressHigh &&
                                      reply.addressLow == request.addressLow;
            if (reply.IsFailure()) {
                // A drive's error answer names the request; the serial no-answer record names nothing.
                if (sameExchange && reply.byteCount == 1 && reply.data[0] == 0x86)
                    result.outcome = Outcome::Refused;
                return result;
            }
            if (!sameExchange) continue;
            if (reply.function == (request.function | 0x80)) {
                result.outcome = Outcome::Exception;
                result.exceptionCode = reply.data[0];
                return result;
            }
            if (ReplyMatches(reply, request)) {
                result.outcome = Outcome::Answered;
                for (int i = 0; i < reply.byteCount / 2; ++i) result.values.push_back(reply.Value(i));
                return result;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return result;
}
