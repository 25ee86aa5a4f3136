#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "comm/RecordQueue.h"
#include "comm/ThreadObserver.h"
#include "comm/ThreadReporter.h"
#include "comm/WakeEvent.h"
#include "protocol/DriveCodes.h"
#include "protocol/MessageRecord.h"

// Stands in for the exchange thread and a serial link that posts exactly one record per request, in
// request order: a thread of its own takes each request put on Requests() and hands the record the script
// makes of it to the attached service observers. Keeps every request taken, in order.
class ScriptedLink : public ThreadReporter {
public:
    using Script = std::function<MessageRecord(const MessageRecord& request)>;

    explicit ScriptedLink(Script script) : script(std::move(script)) {
        requests.WakeOnPut(wake);
        worker = std::thread([this] { Run(); });
    }
    ~ScriptedLink() override {
        quit = true;
        wake->Signal(WakeEvent::kQuit);
        worker.join();
    }
    ScriptedLink(const ScriptedLink&) = delete;
    ScriptedLink& operator=(const ScriptedLink&) = delete;

    RecordQueue& Requests() { return requests; }
    std::vector<MessageRecord> Asked() const {
        std::lock_guard guard(lock);
        return asked;
    }

private:
    void Run() {
        while (!quit) {
            MessageRecord request{};
            while (requests.Get(request)) {
                {
                    std::lock_guard guard(lock);
                    asked.push_back(request);
                }
                MessageRecord reply = script(request);
                reply.tag = request.tag;
                Deliver(ThreadObserver::kServiceName, reply, 0);
            }
            wake->Wait(std::chrono::milliseconds(100));
        }
    }

    Script script;
    RecordQueue requests{1000};
    std::shared_ptr<WakeEvent> wake = std::make_shared<WakeEvent>();
    std::atomic<bool> quit{false};
    mutable std::mutex lock;
    std::vector<MessageRecord> asked;
    std::thread worker;
};

// The drives behind a ScriptedLink: register r of every station holds r until written, every request is
// answered at once, and what goes wrong is set per station and register. Set up before the link runs;
// the link's thread then owns it.
struct ScriptedDrives {
    // What the link posts instead of the answer, made from the request.
    struct Fault {
        std::function<MessageRecord(const MessageRecord& request)> record;
        bool blockReadsOnly = false;  // a read of this register alone is answered
    };

    // Reads of several registers get no answer at these stations (they serve single reads only).
    std::vector<uint32_t> ignoringBlockReads;
    // By station and register: a request that asks the register (alone or in a block) meets the fault.
    std::map<std::pair<uint32_t, uint32_t>, Fault> faults;
    std::map<std::pair<uint32_t, uint32_t>, uint16_t> written;

    static Fault Unreliable(LineAnomaly why, bool blockReadsOnly = false) {
        return {[why](const MessageRecord& r) { return MessageRecord::Unreliable(r, why); }, blockReadsOnly};
    }
    static Fault WrongAnswer(AnswerMisfit how, bool blockReadsOnly = false) {
        return {[how](const MessageRecord& r) { return MessageRecord::WrongAnswer(r, how); }, blockReadsOnly};
    }
    static Fault Silence() {
        return {[](const MessageRecord&) { return MessageRecord::NoAnswer(); }, false};
    }

    MessageRecord Answer(const MessageRecord& request) {
        const bool read = request.function == FunctionCode::kReadRegisters;
        const int count = read ? request.count : 1;
        for (int i = 0; i < count; ++i) {
            const auto fault = faults.find({request.station, request.Address() + static_cast<uint32_t>(i)});
            if (fault != faults.end() && (!fault->second.blockReadsOnly || (read && count > 1)))
                return fault->second.record(request);
        }
        if (read && count > 1) {
            for (uint32_t station : ignoringBlockReads) {
                if (station == request.station) return MessageRecord::NoAnswer();
            }
        }
        MessageRecord reply = request;
        if (!read) {
            written[{request.station, request.Address()}] = request.Value(0);
            return reply;  // the echo
        }
        reply.byteCount = static_cast<uint8_t>(2 * count);
        for (int i = 0; i < count; ++i) reply.SetValue(i, Value(request.station, request.Address() + i));
        return reply;
    }

    uint16_t Value(uint32_t station, uint32_t address) const {
        const auto value = written.find({station, address});
        return value == written.end() ? static_cast<uint16_t>(address) : value->second;
    }

    ScriptedLink::Script Script() {
        return [this](const MessageRecord& request) { return Answer(request); };
    }
};
