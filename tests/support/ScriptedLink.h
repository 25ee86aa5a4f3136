#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "comm/LineIntegrity.h"
#include "comm/RecordQueue.h"
#include "comm/ThreadObserver.h"
#include "comm/ThreadReporter.h"
#include "protocol/MessageRecord.h"

// A scripted stand-in for the serial link: for each try at an address it posts the next record of the
// address's script (the last one repeats); an address without a script stays silent.
namespace scripted_link {
using Post = std::function<MessageRecord(const MessageRecord& request)>;

inline MessageRecord CleanAnswer(const MessageRecord& request) {
    MessageRecord reply{};
    reply.station = request.station;
    reply.function = request.function;
    reply.addressHigh = request.addressHigh;
    reply.addressLow = request.addressLow;
    reply.byteCount = 2;
    reply.SetValue(0, 1234);
    return reply;
}
inline MessageRecord ExceptionAnswer(const MessageRecord& request) {
    MessageRecord reply = CleanAnswer(request);
    reply.function = FunctionCode::ExceptionOf(request.function);
    reply.byteCount = 1;
    reply.data[0] = ExceptionCode::kIllegalAddress;
    return reply;
}
inline MessageRecord Silence(const MessageRecord&) {
    return MessageRecord::NoAnswer();
}
inline Post Spoiled(LineAnomaly why) {
    return [why](const MessageRecord& request) { return MessageRecord::Unreliable(request, why); };
}
inline Post Misfitting(AnswerMisfit how) {
    return [how](const MessageRecord& request) { return MessageRecord::WrongAnswer(request, how); };
}

// A link that takes the requests off the queue and posts the scripted record for each, as the serial
// link does: exactly one record per request. Every spoiled try is counted in the line's integrity, as
// the link counts what it heard.
class ScriptedLink : public ThreadReporter {
public:
    explicit ScriptedLink(std::map<int, std::vector<Post>> script) : script(std::move(script)) {
        worker = std::thread([this] { Run(); });
    }
    ~ScriptedLink() override {
        stop = true;
        worker.join();
    }

    RecordQueue requests{64};
    const std::shared_ptr<LineIntegrity> integrity = std::make_shared<LineIntegrity>();
    std::map<int, int> tries;  // read by the test once the scan is over

private:
    void Run() {
        while (!stop) {
            MessageRecord request{};
            if (!requests.Get(request)) {
                std::this_thread::yield();
                continue;
            }
            const int station = static_cast<int>(request.station);
            const int attempt = tries[station]++;
            MessageRecord reply = MessageRecord::NoAnswer();
            const auto it = script.find(station);
            if (it != script.end()) {
                const std::vector<Post>& posts = it->second;
                reply = posts[std::min<size_t>(static_cast<size_t>(attempt), posts.size() - 1)](request);
            }
            if (reply.IsUnreliable()) integrity->Add(reply.Anomaly(), station);
            Deliver(ThreadObserver::kServiceName, reply, 0);
        }
    }

    std::map<int, std::vector<Post>> script;
    std::atomic<bool> stop{false};
    std::thread worker;
};

}  // namespace scripted_link
