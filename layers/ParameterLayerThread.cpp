#include "layers/ParameterLayerThread.h"

#include <QString>
#include <memory>
#include <thread>

#include "comm/LinkDevice.h"
#include "comm/LinkThread.h"
#include "devicedata/StationList.h"
#include "layers/CopyReport.h"
#include "layers/ParameterArea.h"
#include "protocol/DriveCodes.h"
#include "ui/Control.h"
#include "ui/List.h"
#include "ui/PaintManager.h"
#include "ui/Progress.h"
#include "ui/RichEdit.h"
#include "views/ListOption.h"

namespace {

constexpr uint32_t kReadFunction = FunctionCode::kReadRegisters;
constexpr uint32_t kWriteFunction = FunctionCode::kWriteRegister;
constexpr uint32_t kReadRefused = FunctionCode::kReadException;
constexpr uint32_t kWriteRefused = FunctionCode::kWriteException;
constexpr quint32 kNoColor = 0;

bool IsParameterMode(int32_t mode) {
    return mode == CommParts::kModeNormal || mode == 6;
}

const char* const kCopyButtons[] = {"AddressAddButton", "AddressDecButton", "AddressDeleteButton",
                                    "Button_ParamCopy"};

QString CopyLine(const MessageRecord& record, const QString& outcome) {
    return QString::asprintf("Address=%u, F%02u.%02u ", record.station, record.addressHigh,
                             record.addressLow) +
           outcome;
}

void EnableCopyButtons(ui::PaintManager& manager) {
    for (const char* name : kCopyButtons) {
        if (ui::Control* button = manager.FindControl(QString::fromLatin1(name))) button->SetEnabled(true);
    }
}

void AppendErrorLine(ui::PaintManager& manager, const QString& line) {
    if (auto* output = dynamic_cast<ui::RichEdit*>(manager.FindControl(QStringLiteral("ErrorOutput")))) {
        output->AppendText(line);
    } else if (ui::Control* other = manager.FindControl(QStringLiteral("ErrorOutput"))) {
        other->SetText(other->GetText() + line + QLatin1Char('\n'));
    }
}

// Writes an answer into the row of the list that shows the reply's station.
void ApplyReplyToRow(ui::PaintManager& manager, const MessageRecord& reply) {
    ui::List* list = parameter_area::FindList(manager);
    if (list == nullptr || list->GetRegisterAddr() != reply.station) return;
    ListOption* row = parameter_area::FindRow(*list, reply.Address());
    if (row == nullptr) return;
    const int32_t value = reply.Value(0);
    switch (reply.function) {
        case kReadFunction:
            if (reply.byteCount == 2) row->SetRegister(value);
            row->SetBkColor(kNoColor);
            row->ClearNotWrittenMark();
            break;
        case kWriteFunction:
            row->SetRegister(value);
            row->SetBkColor(kNoColor);
            row->ClearNotWrittenMark();
            break;
        case kReadRefused:
        case kWriteRefused:
            row->SetBkColor(ListOption::kRefusedColor);
            return;
        default:
            return;
    }
    row->ShowAnswer(value);
}

}  // namespace

ParameterLayerThread::ParameterLayerThread(Collaborators collaborators) : parts(std::move(collaborators)) {
    inbox.WakeOnPut(WakeTarget());
}

ParameterLayerThread::~ParameterLayerThread() {
    ParameterLayerThread::Stop();
}

void ParameterLayerThread::PostToWindow(std::function<void()> closure) {
    parts.manager.Post([alive = std::weak_ptr<char>(lifeToken), closure = std::move(closure)] {
        if (!alive.expired()) closure();
    });
}

int ParameterLayerThread::Stop() {
    quit = 1;
    return Thread::Stop();
}

int ParameterLayerThread::OnMessage(uint32_t, ThreadMessage* message) {
    if (message == nullptr) return 0;
    switch (message->type) {
        case ThreadMessage::kDeliver:
            if (const MessageRecord* record = message->DeliveredRecord()) inbox.Put(*record);
            return 1;
        case kReadRow:
        case kWriteRow: {
            int32_t index = -1;
            if (message->record != nullptr && message->length >= sizeof(int32_t)) {
                index = *static_cast<const int32_t*>(message->record);
            }
            BuildRequests(message->type, index);
            return 1;
        }
        case kReadSelected:
        case kWriteSelected:
            BuildRequests(message->type, -1);
            return 1;
        case ThreadMessage::kQuit:
            quit = 1;
            Wake(WakeEvent::kQuit);
            return 1;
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
    outstanding.Cancel();
}

void ParameterLayerThread::BeginCopy(const std::vector<MessageRecord>& writes) {
    outstanding.Begin(WatchdogTime());
    for (const MessageRecord& write : writes) outstanding.Add(write);
}

std::chrono::milliseconds ParameterLayerThread::WatchdogTime() const {
    return std::chrono::milliseconds(
        parts.comm.timing.communicationTimeout * (parts.comm.timing.resendCount + 1) + kWatchdogMarginMs);
}

void ParameterLayerThread::BuildRequests(uint32_t type, int32_t rowIndex) {
    const bool selected = type == kReadSelected || type == kWriteSelected;
    const bool write = type == kWriteRow || type == kWriteSelected;
    ui::List* list = parameter_area::FindList(parts.manager);
    if (selected && list == nullptr) return;

    // Whatever still waits for the link belongs to an operation the user has moved on from.
    if (LinkThread* link = parts.comm.ActiveDevice().GetLink()) link->Inbox().Reset();
    if (parts.comm.requestQueue) parts.comm.requestQueue->Reset();
    outstanding.Begin(WatchdogTime());
    notWritten = {outstanding.Operation(), 0, 0};
    if (list == nullptr) return;

    const uint32_t station = list->GetRegisterAddr();
    auto queue = [&](ListOption& row) {
        if (write) ++notWritten.total;
        QueueRowRequest(row, station, write);
    };
    if (selected) {
        parameter_area::ForEachRow(*list, [&](ListOption& row, int) {
            if (row.IsTicked()) queue(row);
        });
    } else if (rowIndex >= 0 && rowIndex < list->GetCount()) {
        if (auto* row = dynamic_cast<ListOption*>(list->GetItemAt(rowIndex))) queue(*row);
    }
}

bool ParameterLayerThread::QueueRowRequest(ListOption& row, uint32_t station, bool write) {
    const uint32_t address = row.GetRegisterAddr();
    MessageRecord request;
    if (write) {
        const WriteValue value = row.PrepareWrite();
        if (!value.ok) {
            // No value, or one that fails the check: the row (marked by PrepareWrite) is done without a
            // request, and the end of the operation says so.
            ++notWritten.rows;
            const uint64_t operation = outstanding.Operation();
            PostToWindow([this, operation] { AdvanceProgress(operation); });
            return false;
        }
        request = MessageRecord::WriteRequest(station, address, static_cast<uint16_t>(value.raw & 0xFFFF));
    } else {
        request = MessageRecord::ReadRequest(station, address, 1);
    }
    request.tag = 0;
    outstanding.Add(request);
    // A request the full queue refuses stays outstanding: the watchdog reports it.
    return parts.comm.requestQueue && parts.comm.requestQueue->Put(request);
}

void ParameterLayerThread::Run() {
    while (quit.load() == 0) {
        RunCycle();
        // Only a running operation is timed (its watchdog); otherwise a reply or a message brings work.
        if (outstanding.Count() > 0 || inbox.HasData()) {
            WaitCycle();
        } else {
            WaitForWork();
        }
    }
}

void ParameterLayerThread::RunCycle() {
    if (quit.load() != 0) return;
    const int32_t mode = parts.comm.modeWord.Get();
    MessageRecord reply;
    if (IsParameterMode(mode)) {
        if (pauseRequest.load() != 0) {
            pausedAck = 1;
            return;
        }
        if (inbox.Get(reply)) {
            HandleParameterReply(reply);
        } else {
            ExpireOperation(false);
        }
    } else if (mode == CommParts::kModeCopy) {
        if (inbox.Get(reply)) {
            HandleCopyReply(reply);
        } else {
            ExpireOperation(true);
        }
    }
}

void ParameterLayerThread::StoreLastValue(const MessageRecord& reply) {
    if (reply.function != kReadFunction && reply.function != kWriteFunction) return;
    const int32_t address = static_cast<int32_t>(reply.Address());
    const int32_t value = reply.Value(0);
    for (const auto& entry : parts.stations) {
        DeviceData& data = entry->Data();
        if (data.station != static_cast<int32_t>(reply.station)) continue;
        for (const auto& group : data.groups) {
            for (ParameterRecord* record : group->parameters) {
                if (record->registerAddress == address) record->lastValue = value;
            }
        }
    }
}

void ParameterLayerThread::HandleParameterReply(const MessageRecord& reply) {
    StoreLastValue(reply);
    if (reply.IsFailure()) return;  // the watchdog deals with requests that end without an answer
    const bool counts = outstanding.Take(reply);
    const uint64_t operation = outstanding.Operation();
    PostToWindow([this, reply, counts, operation] {
        ApplyReplyToRow(parts.manager, reply);
        if (counts) AdvanceProgress(operation);
    });
}

void ParameterLayerThread::AdvanceProgress(uint64_t operation) {
    if (operation != outstanding.Operation()) return;
    const int32_t count = ++parts.progressCount;
    auto* bar = dynamic_cast<ui::Progress*>(
        parts.manager.FindControl(QString::fromLatin1(parameter_area::kProgress)));
    if (bar == nullptr) return;
    bar->SetValue(count);
    if (count == bar->GetMaxValue()) {
        parameter_area::EndOperation(parts.manager);
        ReportNotWritten(operation);
    }
}

void ParameterLayerThread::ReportNotWritten(uint64_t operation) {
    if (notWritten.operation != operation || notWritten.rows == 0) return;
    const NotWritten report = notWritten;
    notWritten.rows = 0;  // said once
    if (parts.reportNotWritten) parts.reportNotWritten(report.rows, report.total);
}

void ParameterLayerThread::HandleCopyReply(const MessageRecord& reply) {
    if (reply.IsFailure() || reply.function == kReadFunction) return;
    StationEntry* entry = parts.stations.Find(static_cast<int32_t>(reply.station));
    if (entry == nullptr || entry->Data().ParameterAt(reply.addressHigh, reply.addressLow) == nullptr) return;
    if (!outstanding.Take(reply)) return;
    const uint64_t operation = outstanding.Operation();
    PostToWindow([this, reply, operation] { AdvanceCopy(reply, operation); });
}

void ParameterLayerThread::AdvanceCopy(const MessageRecord& reply, uint64_t operation) {
    if (operation != outstanding.Operation() || !parts.copyDialog) return;
    CopyReport* report = parts.copyDialog();
    if (report == nullptr) return;
    ui::PaintManager& dialog = report->ReportManager();
    const int32_t count = report->IncrementCopyCounter();
    auto* bar = dynamic_cast<ui::Progress*>(dialog.FindControl(QStringLiteral("ParamCopyProgress")));
    if (bar != nullptr) {
        bar->SetValue(count);
        if (count == bar->GetMaxValue()) EnableCopyButtons(dialog);
    }
    if (reply.function == kReadRefused || reply.function == kWriteRefused) {
        AppendErrorLine(dialog, CopyLine(reply, QStringLiteral("error ErrCode is %1").arg(reply.data[0])));
    }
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
    OutstandingRequests::Unanswered lost = outstanding.Expire();
    if (lost.requests.empty()) return;
    PostToWindow([this, lost = std::move(lost), copyMode] {
        if (lost.operation != outstanding.Operation()) return;
        if (copyMode) {
            CopyReport* report = parts.copyDialog ? parts.copyDialog() : nullptr;
            if (report == nullptr) return;
            for (const MessageRecord& request : lost.requests) {
                AppendErrorLine(report->ReportManager(), CopyLine(request, QStringLiteral("no answer")));
            }
            EnableCopyButtons(report->ReportManager());
            return;
        }
        if (ui::List* list = parameter_area::FindList(parts.manager)) {
            for (const MessageRecord& request : lost.requests) {
                if (request.station != list->GetRegisterAddr()) continue;
                if (ListOption* row = parameter_area::FindRow(*list, request.Address())) {
                    row->SetBkColor(ListOption::kUnansweredColor);
                }
            }
        }
        parameter_area::EndOperation(parts.manager);
        if (parts.reportUnanswered) {
            parts.reportUnanswered(static_cast<int>(lost.requests.size()), lost.total);
        }
        ReportNotWritten(lost.operation);
    });
}
