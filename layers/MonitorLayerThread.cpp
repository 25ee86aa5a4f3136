#include "layers/MonitorLayerThread.h"

#include <array>
#include <mutex>

#include "comm/LinkDevice.h"
#include "layers/MonitorGroups.h"
#include "layers/MonitorViewSink.h"
#include "layers/SamplingContext.h"
#include "protocol/DriveCodes.h"

namespace {

// The drive's sampling registers (address high byte 1).
constexpr uint32_t kRateRegister = 0x0180;
constexpr uint32_t kCountRegister = 0x0181;
constexpr uint32_t kChannels12Register = 0x0182;
constexpr uint32_t kChannels34Register = 0x0183;
constexpr uint32_t kBlockRequestRegister = 0x0184;
constexpr uint32_t kBlockReadyRegister = 0x0185;
constexpr uint32_t kControlRegister = 0x0186;
constexpr std::array<uint32_t, 4> kWindowRegisters{0x0187, 0x0191, 0x019B, 0x01A5};
constexpr uint8_t kControlStart = 0x37;
constexpr uint8_t kControlFinish = 0x38;

// The sampling writes carry the high byte first (data[0]) and the low byte second, the reverse of
// the parameter writes; the drive expects them in exactly this arrangement.
MessageRecord SamplingWrite(uint32_t station, uint32_t address, uint8_t first, uint8_t second) {
    MessageRecord r;
    r.station = station;
    r.function = FunctionCode::kWriteRegister;
    r.SetAddress(address);
    r.count = 1;
    r.byteCount = 2;
    r.data[0] = first;
    r.data[1] = second;
    return r;
}

MessageRecord SettingWrite(uint32_t station, uint32_t address, int32_t setting) {
    return SamplingWrite(station, address, static_cast<uint8_t>((setting >> 8) & 0xFF),
                         static_cast<uint8_t>(setting & 0xFF));
}

}  // namespace

MonitorLayerThread::MonitorLayerThread(Collaborators collaborators)
    : WorkerThread(kInboxCapacity), parts(collaborators) {}

MonitorLayerThread::~MonitorLayerThread() {
    Stop();
}

void MonitorLayerThread::Run() {
    while (!QuitRequested()) {
        RunCycle();
        // Polling and sampling are timed by the cycle; otherwise only a reply or a message brings work.
        if (HasTimedWork()) {
            WaitCycle();
        } else {
            WaitForWork();
        }
    }
}

bool MonitorLayerThread::HasTimedWork() const {
    const int32_t mode = parts.comm.modeWord.Get();
    if (mode == CommParts::kModeSampling) return true;
    return mode == CommParts::kModeNormal && parts.monitorPageShown.load();
}

void MonitorLayerThread::RunCycle(Clock::time_point now) {
    const int32_t mode = parts.comm.modeWord.Get();
    if (mode == CommParts::kModeSampling) {
        RunSampling(now);
    } else if (mode == CommParts::kModeNormal) {
        RunPolling();
    }
}

// ---- Polling ----

void MonitorLayerThread::RunPolling() {
    if (!parts.monitorPageShown.load()) return;
    {
        // The monitor lock keeps the link thread alive while IsBusy asks it, and the groups still.
        std::lock_guard guard(parts.comm.monitorLock);
        const bool requestsWaiting = parts.comm.requestQueue && parts.comm.requestQueue->HasData();
        if (!requestsWaiting && !parts.comm.ActiveDevice().IsBusy()) QueuePolls();
    }
    MessageRecord reply;
    if (Inbox().Get(reply)) ApplyReply(reply);
}

int MonitorLayerThread::QueuePolls() {
    if (!parts.comm.requestQueue) return 0;
    RecordQueue& requests = *parts.comm.requestQueue;
    // The recursive monitor lock keeps the chosen group in place from the choice to its requests.
    std::lock_guard guard(parts.groups.Lock());
    // The next group after the one asked last (ids grow in view order), else the first again.
    const MonitorGroup* first = nullptr;
    const MonitorGroup* next = nullptr;
    parts.groups.ForEach([&](const MonitorGroup& group) {
        if (first == nullptr) first = &group;
        if (next == nullptr && group.id > lastPolledGroup) next = &group;
    });
    const MonitorGroup* chosen = next != nullptr ? next : first;
    if (chosen == nullptr) return 0;
    lastPolledGroup = chosen->id;
    // Each group asks its own station: its replies are the ones that reach it.
    const auto station = static_cast<uint32_t>(chosen->station);
    int put = 0;
    auto poll = [&](uint32_t address) {
        if (requests.Put(MessageRecord::ReadRequest(station, address, 1))) ++put;
    };
    if (!chosen->stateRows.empty()) poll(chosen->stateRows.front().registerAddress);
    for (const MonitorValueRow& row : chosen->valueRows) {
        if (row.polled) poll(row.registerAddress);
    }
    return put;
}

void MonitorLayerThread::ApplyReply(const MessageRecord& reply, int64_t timeMs) {
    // A failed exchange or a refusal carries no register value.
    if (reply.IsFailure() || reply.IsException()) return;
    const uint16_t value = reply.Value(0);
    const uint32_t address = reply.Address();
    bool faultRecorded = false;
    bool faultSeen = false;
    parts.groups.ForEach([&](const MonitorGroup& group) {
        if (static_cast<uint32_t>(group.station) != reply.station) return;
        // Two groups of one station read the same code: it counts once.
        if (!faultSeen && group.alarm && group.alarm->registerAddress == address) {
            faultSeen = true;
            const auto code = static_cast<uint16_t>(value & group.alarm->mask);
            faultRecorded = faults->Observe(group.station, code, timeMs, group.alarm->wording);
        }
        for (std::size_t i = 0; i < group.stateRows.size(); ++i) {
            const MonitorStateRow& row = group.stateRows[i];
            if (row.registerAddress != address) continue;
            if (row.testKind == 1) {
                parts.sink.ShowStateBit(group.id, static_cast<int>(i), (value & row.bitMask) != 0);
            } else if (row.testKind == 0) {
                parts.sink.ShowStateBit(group.id, static_cast<int>(i), value == row.bitMask);
            }
        }
        for (std::size_t i = 0; i < group.valueRows.size(); ++i) {
            const MonitorValueRow& row = group.valueRows[i];
            if (row.polled && row.registerAddress == address) {
                parts.sink.ShowValue(group.id, static_cast<int>(i), value);
            }
        }
    });
    if (faultRecorded) parts.sink.FaultsRecorded();
}

// ---- Sampling ----

using sampling_sequence::OnAcknowledgement;
using sampling_sequence::Request;

MessageRecord MonitorLayerThread::SamplingRequest(const sampling_sequence::Step& row, int32_t block) const {
    const SamplingContext& sampling = parts.sampling;
    const uint32_t station = static_cast<uint32_t>(sampling.Station());
    switch (row.request) {
        case Request::kRate:
            return SettingWrite(station, kRateRegister, sampling.Rate());
        case Request::kSampleCount:
            return SettingWrite(station, kCountRegister, sampling.SampleCount());
        case Request::kChannels12:
            return SamplingWrite(station, kChannels12Register, sampling.Channel(1) & 0xFF,
                                 sampling.Channel(2) & 0xFF);
        case Request::kChannels34:
            return SamplingWrite(station, kChannels34Register, sampling.Channel(3) & 0xFF,
                                 sampling.Channel(4) & 0xFF);
        case Request::kControlClear:
            return SamplingWrite(station, kControlRegister, 0, 0);
        case Request::kControlStart:
            return SamplingWrite(station, kControlRegister, 0, kControlStart);
        case Request::kBlockRequest:
            return SamplingWrite(station, kBlockRequestRegister, 0, static_cast<uint8_t>(block & 0xFF));
        case Request::kBlockReady:
            return MessageRecord::ReadRequest(station, kBlockReadyRegister, 1);
        case Request::kChannelWindow:
            return MessageRecord::ReadRequest(station, kWindowRegisters[row.channel - 1],
                                              SamplingContext::kBlockSamples);
        case Request::kControlFinish:
            return SamplingWrite(station, kControlRegister, 0, kControlFinish);
    }
    return {};
}

void MonitorLayerThread::SendRow(const sampling_sequence::Step& row, Clock::time_point now) {
    int32_t block = parts.sampling.GetBlock();
    if (row.request == Request::kBlockRequest) {
        ++block;
        parts.sampling.SetBlock(block);
    }
    pending = SamplingRequest(row, block);
    hasPending = true;
    pendingSince = now;
    // A full command queue drops the request; the ack wait then asks again.
    if (parts.comm.commandQueue) parts.comm.commandQueue->Put(pending);
}

bool MonitorLayerThread::IsAcknowledgement(const MessageRecord& reply) const {
    if (!hasPending || reply.IsFailure()) return false;
    if (reply.station != pending.station || reply.function != pending.function ||
        reply.Address() != pending.Address()) {
        return false;
    }
    if (pending.function == FunctionCode::kWriteRegister) {
        return reply.data[0] == pending.data[0] && reply.data[1] == pending.data[1];
    }
    return reply.byteCount == pending.count * 2;
}

int32_t MonitorLayerThread::TakeReply(const sampling_sequence::Step& row, const MessageRecord& reply) {
    if (!IsAcknowledgement(reply)) return 0;  // someone else's answer, or a late duplicate
    switch (row.acknowledgement) {
        case OnAcknowledgement::kNextRow:
            return sampling_sequence::NextRow(row).sendStep;
        case OnAcknowledgement::kNextRowIfReady: {
            // The drive answers the ready register in the same byte arrangement as the sampling writes.
            const int32_t ready = reply.data[0] * 256 + reply.data[1];
            return ready == parts.sampling.GetBlock() ? sampling_sequence::NextRow(row).sendStep
                                                      : row.sendStep;
        }
        case OnAcknowledgement::kStoreSamples:
            return AfterSamplesStored(row, reply);
        case OnAcknowledgement::kNotAwaited:
            break;
    }
    return 0;
}

int32_t MonitorLayerThread::AfterSamplesStored(const sampling_sequence::Step& row,
                                               const MessageRecord& reply) {
    const int32_t block = parts.sampling.GetBlock();
    std::array<uint16_t, SamplingContext::kBlockSamples> values{};
    for (int i = 0; i < SamplingContext::kBlockSamples; ++i) values[i] = reply.Value(i);
    parts.sampling.StoreBlock(row.channel, block, values);
    if (row.channel < kSamplingChannels) return sampling_sequence::NextRow(row).sendStep;
    parts.sink.SamplingBlockDone(block);
    const Request next = block < SamplingContext::kBlocks ? Request::kBlockRequest : Request::kControlFinish;
    return sampling_sequence::RowOf(next).sendStep;
}

void MonitorLayerThread::RunSampling(Clock::time_point now) {
    SamplingContext& sampling = parts.sampling;
    if (LinkClosed()) {
        FailRun();
        return;
    }
    // Walks the table until a row has to wait: its request just sent, or its acknowledgement not yet in.
    for (;;) {
        const int32_t step = sampling.GetStep();
        int32_t next = 0;
        bool sent = false;
        if (step == sampling_sequence::kBegin) {
            sampling.SetBlock(0);
            hasPending = false;
            Inbox().Reset();  // answers of an earlier run answer nothing in this one
            next = sampling_sequence::kSteps.front().sendStep;
        } else if (const sampling_sequence::Step* sending = sampling_sequence::SendingRow(step)) {
            SendRow(*sending, now);
            next = sending->waitStep;
            // A request whose acknowledgement is not awaited goes straight on to its waiting step.
            sent = sending->acknowledgement != OnAcknowledgement::kNotAwaited;
        } else if (const sampling_sequence::Step* waiting = sampling_sequence::WaitingRow(step)) {
            if (waiting->acknowledgement == OnAcknowledgement::kNotAwaited) {
                if (!sampling.CompareAndSetStep(step, sampling_sequence::kNoRun)) continue;
                FinishRun();
                return;
            }
            MessageRecord reply;
            while (next == 0 && Inbox().Get(reply)) next = TakeReply(*waiting, reply);
            if (next == 0) {
                if (now - pendingSince < sampling.AckWait()) return;
                // No acknowledgement in time: ask again (a block request asks for the same block).
                next = waiting->sendStep;
                if (waiting->request == Request::kBlockRequest) sampling.SetBlock(sampling.GetBlock() - 1);
            }
        } else {
            return;  // no run in progress
        }
        // The window may have restarted the run meanwhile; then its step wins.
        if (!sampling.CompareAndSetStep(step, next)) continue;
        if (sent) return;
    }
}

bool MonitorLayerThread::LinkClosed() const {
    // A link type without a device has nothing that could close.
    const int type = parts.comm.linkType.load();
    if (type != CommParts::kSerialLink && type != CommParts::kCanLink && type != CommParts::kUsbLink)
        return false;
    return !parts.comm.ActiveDevice().IsOpen();
}

void MonitorLayerThread::FinishRun() {
    hasPending = false;
    // The samples first: the mode word turning back to normal says the run's data is there.
    parts.sink.SamplingFinished(parts.sampling.Samples());
    parts.comm.modeWord.Set(CommParts::kModeNormal);
    parts.sink.SamplingEnded();
}

void MonitorLayerThread::FailRun() {
    // Without a link no request of the run can be answered: it ends here, without a drawing.
    hasPending = false;
    parts.sampling.SetStep(sampling_sequence::kNoRun);
    parts.comm.modeWord.Set(CommParts::kModeNormal);
    parts.sink.SamplingEnded();
}
