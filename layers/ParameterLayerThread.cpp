#include "layers/ParameterLayerThread.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "comm/LinkDevice.h"
#include "comm/LinkThread.h"
#include "devicedata/StationList.h"
#include "layers/RegisterClient.h"
#include "protocol/DriveCodes.h"

namespace {

constexpr uint32_t kReadFunction = FunctionCode::kReadRegisters;
constexpr uint32_t kWriteFunction = FunctionCode::kWriteRegister;
constexpr uint32_t kReadRefused = FunctionCode::kReadException;
constexpr uint32_t kWriteRefused = FunctionCode::kWriteException;

bool IsParameterMode(int32_t mode) {
    return mode == CommParts::kModeNormal || mode == 6;
}

bool IsWrite(uint32_t type) {
    return type == ParameterLayerThread::kWriteRow || type == ParameterLayerThread::kWriteSelected;
}

ParameterRowKey KeyOf(const MessageRecord& record) {
    return {record.station, record.Address()};
}

// How many rows a request stands for: a read as many as registers it asks, a write one.
int RowsOf(const MessageRecord& request) {
    return request.function == kReadFunction ? std::max<int>(request.count, 1) : 1;
}

// The tag of the single reads that stand for a block no clean answer came for.
constexpr uint32_t kFallbackTag = 0x53494E47u;
// The tag of the one code asked alone to learn whether a station whose blocks went unanswered answers at all.
constexpr uint32_t kProbeTag = 0x50524F42u;

template <typename T>
void AddOnce(std::vector<T>& list, T item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

bool IsBlockRead(const MessageRecord& request) {
    return request.function == kReadFunction && request.count > 1;
}

// The rows of a request, in register order.
std::vector<ParameterRowKey> RowsAskedBy(const MessageRecord& request) {
    std::vector<ParameterRowKey> rows;
    for (int i = 0; i < RowsOf(request); ++i) {
        rows.push_back({request.station, request.Address() + static_cast<uint32_t>(i)});
    }
    return rows;
}

// The read requests for rows in the order given: one per row, or in blocks of the rows of one station
// whose registers follow each other, split as every block read of this program splits them.
std::vector<MessageRecord> ReadRequests(const std::vector<ParameterRowRequest>& rows, bool inBlocks,
                                        const std::set<uint32_t>& singleReadStations) {
    std::vector<MessageRecord> requests;
    for (std::size_t first = 0; first < rows.size();) {
        const uint32_t station = rows[first].row.station;
        std::vector<uint32_t> addresses;
        std::size_t end = first;
        for (; end < rows.size() && rows[end].row.station == station; ++end) {
            addresses.push_back(rows[end].row.registerAddress);
        }
        if (inBlocks && !singleReadStations.contains(station)) {
            for (const RegisterClient::Block& block : RegisterClient::ConsecutiveBlocks(addresses)) {
                requests.push_back(
                    MessageRecord::ReadRequest(station, block.first, static_cast<uint8_t>(block.count)));
            }
        } else {
            for (uint32_t address : addresses)
                requests.push_back(MessageRecord::ReadRequest(station, address, 1));
        }
        first = end;
    }
    return requests;
}

}  // namespace

ParameterLayerThread::ParameterLayerThread(Collaborators collaborators)
    : WorkerThread(kInboxCapacity), parts(std::move(collaborators)) {}

ParameterLayerThread::~ParameterLayerThread() {
    // Stopped here, while the members the body uses still exist.
    Stop();
}

int ParameterLayerThread::OnOwnMessage(uint32_t, const ThreadMessage& message) {
    const ThreadMessage* m = &message;
    switch (m->type) {
        case kReadRow:
        case kReadSelected:
        case kWriteRow:
        case kWriteSelected: {
            ParameterOperation operation;
            if (m->record != nullptr && m->length == sizeof(ParameterOperation)) {
                operation = *static_cast<const ParameterOperation*>(m->record);
            }
            operation.write = IsWrite(m->type);
            StartOperation(operation);
            return 1;
        }
        case kPause:
            pauseRequest = 1;
            Wake(WakeEvent::kMessage);  // the window waits for the acknowledgement
            return 1;
        case kResume:
            pauseRequest = 0;
            pausedAck = 0;
            return 1;
        default:
            return 0;
    }
}

bool ParameterLayerThread::PauseAndWait(int maxWaitMs) {
    pauseRequest = 1;
    // Outside modes 5 and 6 the worker does not touch the list and never acknowledges.
    if (!IsParameterMode(parts.comm.modeWord.Get())) return true;
    if (!WasStarted()) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxWaitMs);
    while (pausedAck.load() == 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (!IsParameterMode(parts.comm.modeWord.Get())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void ParameterLayerThread::Resume() {
    pauseRequest = 0;
    pausedAck = 0;
}

void ParameterLayerThread::CancelOperation() {
    std::lock_guard guard(progressLock);
    outstanding.Cancel();
    progress = {};
    progress.operation = outstanding.Operation();
    progress.ended = true;
}

void ParameterLayerThread::BeginCopy(const std::vector<MessageRecord>& writes) {
    std::lock_guard guard(progressLock);
    const uint64_t operation = outstanding.Begin(WatchdogTime());
    for (const MessageRecord& write : writes) outstanding.Add(write);
    progress = {};
    progress.operation = operation;
    progress.rows = static_cast<int>(writes.size());
    progress.ended = writes.empty();
}

std::chrono::milliseconds ParameterLayerThread::WatchdogTime() const {
    return std::chrono::milliseconds(
        parts.comm.timing.communicationTimeout * (parts.comm.timing.resendCount + 1) + kWatchdogMarginMs);
}

bool ParameterLayerThread::ReadsInBlocks() const {
    // Only the serial link carries reads of several registers; the user may keep it to one per code.
    return parts.comm.linkType.load() == CommParts::kSerialLink && !parts.comm.timing.oneRequestPerCode;
}

uint64_t ParameterLayerThread::StartOperation(const ParameterOperation& operation) {
    std::vector<MessageRecord> requests;
    if (operation.write) {
        for (const ParameterRowRequest& row : operation.rows) {
            // A row without a value to send (none, or one that fails the check) sends nothing.
            if (!row.value) continue;
            requests.push_back(MessageRecord::WriteRequest(row.row.station, row.row.registerAddress,
                                                           static_cast<uint16_t>(*row.value & 0xFFFF)));
        }
    } else {
        std::lock_guard guard(progressLock);
        requests = ReadRequests(operation.rows, ReadsInBlocks(), singleReadStations);
    }
    for (MessageRecord& request : requests) request.tag = 0;
    int sentRows = 0;
    for (const MessageRecord& request : requests) sentRows += RowsOf(request);
    const int notWritten = static_cast<int>(operation.rows.size()) - sentRows;

    uint64_t number = 0;
    Step step;
    {
        std::lock_guard guard(progressLock);
        // Whatever still waits for the link belongs to an operation the user has moved on from; cleared
        // under the lock, so a refused block of that operation puts none of its rereads behind.
        if (LinkThread* link = parts.comm.ActiveDevice().GetLink()) link->Inbox().Reset();
        if (parts.comm.requestQueue) parts.comm.requestQueue->Reset();
        number = outstanding.Begin(WatchdogTime());
        for (const MessageRecord& request : requests) outstanding.Add(request);
        progress = {};
        progress.operation = number;
        progress.rows = static_cast<int>(operation.rows.size());
        progress.done = notWritten;
        progress.notWritten = notWritten;
        // Rows not written are done at once; an operation with nothing to wait for is over.
        if (notWritten > 0 || requests.empty()) step = StepLocked(0);
    }
    Report(step);
    // A request the full queue refuses stays outstanding: the watchdog reports it.
    for (const MessageRecord& request : requests) {
        if (parts.comm.requestQueue) parts.comm.requestQueue->Put(request);
    }
    return number;
}

ParameterLayerThread::Step ParameterLayerThread::StepLocked(int moreDone) {
    Step step;
    if (progress.ended) return step;
    progress.done = std::min(progress.rows, progress.done + moreDone);
    step.reported = true;
    step.operation = progress.operation;
    step.done = progress.done;
    step.rows = progress.rows;
    if (progress.done < progress.rows) return step;
    progress.ended = true;
    step.end = EndLocked();
    return step;
}

ParameterOperationEnd ParameterLayerThread::EndLocked() const {
    ParameterOperationEnd end;
    end.operation = progress.operation;
    end.rows = progress.rows;
    end.requests = outstanding.Total();
    end.notWritten = progress.notWritten;
    end.unanswered = progress.unanswered;
    end.unreliable = progress.unreliable;
    end.wrongAnswers = progress.wrongAnswers;
    end.anomalies = progress.anomalies;
    end.misfits = progress.misfits;
    end.singleReadStations = progress.singleReadStations;
    return end;
}

std::vector<uint32_t> ParameterLayerThread::SingleReadStations() const {
    std::lock_guard guard(progressLock);
    return {singleReadStations.begin(), singleReadStations.end()};
}

void ParameterLayerThread::ForgetSingleReadStations() {
    std::lock_guard guard(progressLock);
    singleReadStations.clear();
}

void ParameterLayerThread::Report(const Step& step) {
    if (!step.reported) return;
    parts.sink->ShowProgress(step.operation, step.done, step.rows);
    if (step.end) parts.sink->OperationEnded(*step.end);
}

void ParameterLayerThread::Run() {
    while (!QuitRequested()) {
        RunCycle();
        // Only a running operation is timed (its watchdog); otherwise a reply or a message brings work.
        if (outstanding.Count() > 0 || Inbox().HasData()) {
            WaitCycle();
        } else {
            WaitForWork();
        }
    }
}

void ParameterLayerThread::RunCycle() {
    if (QuitRequested()) return;
    const int32_t mode = parts.comm.modeWord.Get();
    MessageRecord reply;
    if (IsParameterMode(mode)) {
        if (pauseRequest.load() != 0) {
            pausedAck = 1;
            return;
        }
        if (Inbox().Get(reply)) {
            HandleParameterReply(reply);
        } else {
            ExpireOperation(false);
        }
    } else if (mode == CommParts::kModeCopy) {
        if (Inbox().Get(reply)) {
            HandleCopyReply(reply);
        } else {
            ExpireOperation(true);
        }
    }
}

void ParameterLayerThread::StoreLastValue(const MessageRecord& reply) {
    if (reply.function != kReadFunction && reply.function != kWriteFunction) return;
    StoreValue(reply.station, reply.Address(), reply.Value(0));
}

void ParameterLayerThread::StoreValue(uint32_t station, uint32_t registerAddress, int32_t value) {
    const int32_t address = static_cast<int32_t>(registerAddress);
    for (const auto& entry : parts.stations) {
        DeviceData& data = entry->Data();
        if (data.station != static_cast<int32_t>(station)) continue;
        for (const auto& group : data.groups) {
            for (ParameterRecord* record : group->parameters) {
                if (record->registerAddress == address) record->lastValue = value;
            }
        }
    }
}

void ParameterLayerThread::ShowBlockAnswer(const MessageRecord& reply) {
    // Register i of the answer is the register i after the first: stored and shown as its own answer.
    for (int i = 0; i < reply.byteCount / 2; ++i) {
        const ParameterRowKey row{reply.station, reply.Address() + static_cast<uint32_t>(i)};
        StoreValue(row.station, row.registerAddress, reply.Value(i));
        parts.sink->ShowValue(row, reply.Value(i));
    }
}

void ParameterLayerThread::ReportRow(const MessageRecord& reply) {
    switch (reply.function) {
        case kReadFunction:
            // An answer of one register is the row's value; a longer read no block of ours asked for
            // belongs to someone else.
            if (reply.byteCount == 2) parts.sink->ShowValue(KeyOf(reply), reply.Value(0));
            break;
        case kWriteFunction:
            parts.sink->ShowValue(KeyOf(reply), reply.Value(0));
            break;
        case kReadRefused:
        case kWriteRefused:
            parts.sink->ShowRefusal(KeyOf(reply), reply.data[0]);
            break;
        default:
            break;
    }
}

void ParameterLayerThread::HandleParameterReply(const MessageRecord& reply) {
    if (reply.IsUnreliable() || reply.IsWrongAnswer()) {
        HandleFailedExchange(reply);
        return;
    }
    if (reply.IsFailure()) return;  // the watchdog deals with requests that end without an answer
    std::optional<MessageRecord> request;
    Step step;
    {
        std::lock_guard guard(progressLock);
        request = outstanding.TakeRequest(reply);
        if (request && IsBlockRead(*request) && reply.function == kReadRefused) {
            ReadAloneLocked(*request);
        } else if (request) {
            if (request->tag == kProbeTag) {
                // The station answers: the rest of its silent blocks is asked code by code.
                progress.fellBack.insert(request->station);
                ReleaseHeldLocked(request->station, request->Address());
            }
            // A code answered alone where its block got no clean answer: the drive takes no block reads.
            if ((request->tag == kFallbackTag || request->tag == kProbeTag) && reply.function == kReadFunction &&
                progress.fellBack.contains(request->station) &&
                singleReadStations.insert(request->station).second) {
                progress.singleReadStations.push_back(request->station);
            }
            step = StepLocked(RowsOf(*request));
        }
    }
    if (request && IsBlockRead(*request)) {
        // A block answer shows only as the answer of its own block; a refused block shows nothing yet.
        if (reply.function == kReadFunction) ShowBlockAnswer(reply);
    } else {
        StoreLastValue(reply);
        ReportRow(reply);
    }
    Report(step);
}

void ParameterLayerThread::HandleFailedExchange(const MessageRecord& failure) {
    std::optional<MessageRecord> request;
    Step step;
    ParameterRowUnread why;
    {
        std::lock_guard guard(progressLock);
        request = outstanding.TakeFailedRequest(failure);
        if (!request) return;
        if (IsBlockRead(*request)) {
            ReadAloneLocked(*request, true);
            return;
        }
        if (request->tag == kProbeTag) ReleaseHeldLocked(request->station, request->Address());
        if (failure.IsUnreliable()) {
            why = {ParameterRowUnread::Cause::Unreliable, failure.Anomaly(), AnswerMisfit::None};
            progress.unreliable.push_back(KeyOf(*request));
            AddOnce(progress.anomalies, failure.Anomaly());
        } else {
            why = {ParameterRowUnread::Cause::WrongAnswer, LineAnomaly::None, failure.Misfit()};
            progress.wrongAnswers.push_back(KeyOf(*request));
            AddOnce(progress.misfits, failure.Misfit());
        }
        step = StepLocked(RowsOf(*request));
    }
    parts.sink->ShowUnread(KeyOf(*request), why);
    Report(step);
}

void ParameterLayerThread::ReleaseHeldLocked(uint32_t station, uint32_t probedRegister) {
    const auto held = progress.heldBlocks.find(station);
    if (held == progress.heldBlocks.end()) return;
    for (const MessageRecord& block : held->second) {
        for (const ParameterRowKey& row : RowsAskedBy(block)) {
            if (row.registerAddress == probedRegister) continue;
            MessageRecord single = MessageRecord::ReadRequest(row.station, row.registerAddress, 1);
            single.tag = kFallbackTag;
            outstanding.Add(single);
            if (parts.comm.requestQueue) parts.comm.requestQueue->Put(single);
        }
    }
    progress.heldBlocks.erase(held);
}

void ParameterLayerThread::ReadAloneLocked(const MessageRecord& block, bool forWantOfAnswer) {
    // One register the drive does not know must not hide its neighbours: each is asked alone, and a
    // refusal then reaches its own row.
    if (forWantOfAnswer) progress.fellBack.insert(block.station);
    for (const ParameterRowKey& row : RowsAskedBy(block)) {
        MessageRecord single = MessageRecord::ReadRequest(row.station, row.registerAddress, 1);
        single.tag = forWantOfAnswer ? kFallbackTag : block.tag;
        outstanding.Add(single);
        if (parts.comm.requestQueue) parts.comm.requestQueue->Put(single);
    }
}

void ParameterLayerThread::HandleCopyReply(const MessageRecord& reply) {
    if (reply.IsFailure() || reply.function == kReadFunction) return;
    StationEntry* entry = parts.stations.Find(static_cast<int32_t>(reply.station));
    if (entry == nullptr || entry->Data().ParameterAt(reply.addressHigh, reply.addressLow) == nullptr) return;
    Step step;
    {
        std::lock_guard guard(progressLock);
        if (!outstanding.Take(reply)) return;
        step = StepLocked(1);
    }
    if (!step.reported) return;
    if (reply.function == kReadRefused || reply.function == kWriteRefused) {
        parts.sink->AddCopyReportLine(step.operation,
                                      CopyLine(reply, "error ErrCode is " + std::to_string(reply.data[0])));
    }
    parts.sink->ShowCopyProgress(step.operation, step.done, step.rows);
    if (step.end) parts.sink->CopyEnded(step.operation);
}

std::string ParameterLayerThread::CopyLine(const MessageRecord& record, const std::string& outcome) {
    char prefix[64];
    std::snprintf(prefix, sizeof(prefix), "Address=%u, F%02u.%02u ", static_cast<unsigned>(record.station),
                  static_cast<unsigned>(record.addressHigh), static_cast<unsigned>(record.addressLow));
    return prefix + outcome;
}

bool ParameterLayerThread::LinkQuietingLine() const {
    // The monitor lock keeps the link thread alive while it is asked.
    std::lock_guard guard(parts.comm.monitorLock);
    const LinkThread* link = parts.comm.ActiveDevice().GetLink();
    return link != nullptr && link->IsQuietingLine();
}

void ParameterLayerThread::ExpireOperation(bool copyMode) {
    // A link that waits for a late answer to go by sends nothing meanwhile; the requests behind it are not
    // lost, and the watchdog starts again once the line is quiet.
    if (outstanding.Count() > 0 && LinkQuietingLine()) {
        outstanding.Hold();
        return;
    }
    OutstandingRequests::Unanswered lost;
    ParameterOperationEnd end;
    Step step;
    std::vector<ParameterRowKey> lostRows;
    {
        std::lock_guard guard(progressLock);
        lost = outstanding.Expire();
        if (lost.requests.empty() || lost.operation != progress.operation || progress.ended) return;
        std::vector<MessageRecord> probes;
        for (const MessageRecord& request : lost.requests) {
            if (!copyMode && IsBlockRead(request)) {
                // A silent block: one of its codes asked alone tells whether the station answers at all,
                // so a silent drive is not asked every code again.
                std::vector<MessageRecord>& held = progress.heldBlocks[request.station];
                if (held.empty()) {
                    MessageRecord probe = MessageRecord::ReadRequest(request.station, request.Address(), 1);
                    probe.tag = kProbeTag;
                    probes.push_back(probe);
                }
                held.push_back(request);
                continue;
            }
            for (const ParameterRowKey& row : RowsAskedBy(request)) lostRows.push_back(row);
            if (request.tag == kProbeTag) {
                // The station stays silent: its held blocks are unanswered, but for the probed code.
                for (const MessageRecord& block : progress.heldBlocks[request.station]) {
                    for (const ParameterRowKey& row : RowsAskedBy(block)) {
                        if (row.registerAddress != request.Address()) lostRows.push_back(row);
                    }
                }
                progress.heldBlocks.erase(request.station);
            }
        }
        if (!probes.empty()) {
            // What still waits for the link was given up with the rest: the probes go out at once.
            {
                // The monitor lock keeps the link thread alive while its inbox is cleared.
                std::lock_guard linkGuard(parts.comm.monitorLock);
                if (LinkThread* link = parts.comm.ActiveDevice().GetLink()) link->Inbox().Reset();
            }
            if (parts.comm.requestQueue) parts.comm.requestQueue->Reset();
            for (const MessageRecord& probe : probes) {
                outstanding.Add(probe);
                if (parts.comm.requestQueue) parts.comm.requestQueue->Put(probe);
            }
            progress.unanswered.insert(progress.unanswered.end(), lostRows.begin(), lostRows.end());
            outstanding.Hold();
            step = StepLocked(static_cast<int>(lostRows.size()));
        } else {
            progress.ended = true;
            end = EndLocked();
            end.requests = lost.total;
            end.unanswered.insert(end.unanswered.end(), lostRows.begin(), lostRows.end());
        }
    }
    if (copyMode) {
        for (const MessageRecord& request : lost.requests) {
            parts.sink->AddCopyReportLine(lost.operation, CopyLine(request, "no answer"));
        }
        parts.sink->CopyEnded(lost.operation);
        return;
    }
    for (const ParameterRowKey& row : lostRows) parts.sink->ShowUnread(row, {});
    if (step.reported) {
        Report(step);
        return;
    }
    parts.sink->OperationEnded(end);
}
