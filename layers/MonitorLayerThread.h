#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "comm/CommParts.h"
#include "comm/WorkerThread.h"
#include "layers/FaultHistory.h"
#include "layers/SamplingSequence.h"
#include "protocol/MessageRecord.h"

class MonitorGroups;
class MonitorViewSink;
class SamplingContext;

// Keeps the monitor page alive and carries out sampling runs.
//
// Polling (mode word 5, monitor page shown): whenever the active link has nothing left to send, one
// pass asks the next monitor group in turn (round robin) for its state word and every ticked value,
// each from the group's own station, so every group shown stays live; each reply is handed to the
// groups of the answering station as state bits and values.
//
// Sampling (mode word 8): the fixed sequence of register writes and reads on the sampled drive
// (settings, start, 25 blocks of ten samples on four channels, finish), one request at a time on the
// command queue, walked row by row through the table of SamplingSequence.h. A waiting step stays while its
// request is outstanding, discards every reply that is not its acknowledgement, and asks again only when none
// came within the context's ack wait, so a complete run is exactly 157 exchanges. Leaving mode 8 freezes the
// sequence; StartSample restarts it. A completed run hands its samples over and only then turns the mode word
// back to normal operation, so whoever sees the mode word change finds the samples there; a run whose link
// was closed ends without samples. Either way polling resumes by itself.
//
// The layer never touches a widget: everything the user sees goes to the view sink.
class MonitorLayerThread : public WorkerThread {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kInboxCapacity = 32;

    struct Collaborators {
        CommParts comm;  // queues, mode word, monitor lock, link devices
        MonitorGroups& groups;
        SamplingContext& sampling;
        MonitorViewSink& sink;
        const std::atomic<bool>& monitorPageShown;
    };

    explicit MonitorLayerThread(Collaborators collaborators);
    ~MonitorLayerThread() override;

    const char* GetName() const override { return kServiceName; }

    // One cycle of the worker loop without the wait; the loop calls it, tests may too with their own clock.
    void RunCycle(Clock::time_point now = Clock::now());

    // Puts one poll pass for the next group in turn on the request queue (holds the monitor lock);
    // returns the number of requests put.
    int QueuePolls();
    // Hands a poll reply to the groups of its station (holds the monitor lock); a read of the station's
    // fault code also goes into the fault history, at timeMs on the wall clock.
    void ApplyReply(const MessageRecord& reply, int64_t timeMs = WallClockMs());

    // The changes of the monitored stations' fault codes; the window reads and clears it, and may keep it
    // beyond the layer.
    const std::shared_ptr<FaultHistory>& Faults() const { return faults; }

protected:
    void Run() override;

private:
    bool HasTimedWork() const;
    void RunPolling();
    void RunSampling(Clock::time_point now);
    // Puts the row's request on the command queue and remembers it as the one awaiting acknowledgement.
    void SendRow(const sampling_sequence::Step& row, Clock::time_point now);
    // The row's waiting step given one reply: the step it moves to, or 0 when it stays.
    int32_t TakeReply(const sampling_sequence::Step& row, const MessageRecord& reply);
    // The sending step after the acknowledged window read of a channel.
    int32_t AfterSamplesStored(const sampling_sequence::Step& row, const MessageRecord& reply);
    bool IsAcknowledgement(const MessageRecord& reply) const;
    bool LinkClosed() const;
    void FinishRun();
    void FailRun();
    MessageRecord SamplingRequest(const sampling_sequence::Step& row, int32_t block) const;

    Collaborators parts;
    std::shared_ptr<FaultHistory> faults = std::make_shared<FaultHistory>();
    // Worker-thread state of the sampling sequence.
    MessageRecord pending{};
    bool hasPending = false;
    Clock::time_point pendingSince{};
    // Worker-thread state of polling: the id of the group the last pass asked for.
    int lastPolledGroup = 0;
};
