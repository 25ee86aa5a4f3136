#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "comm/CommParts.h"
#include "comm/RecordQueue.h"
#include "comm/Thread.h"
#include "comm/ThreadObserver.h"
#include "layers/OutstandingRequests.h"

class CopyReport;
class ListOption;
class StationList;

namespace ui {
class PaintManager;
}

// Reads and writes the function codes of the parameter area. The window thread asks for work through
// OnMessage (read or write one row, or every ticked row); the layer discards what is still queued for
// the link, puts one request per row on the request queue and remembers them as the operation's
// outstanding requests. Its worker takes the replies the exchange thread delivers, stores each value
// in the station's parameter records and posts the row update and the progress to the window thread,
// where the row is looked up again by station and register address. An answer counts toward the
// progress only when it answers an outstanding request; when requests stay unanswered the watchdog
// ends the operation. A row whose value did not come from the drive, a file or the user, or fails the
// check, is not written: it is marked, counts as done, and the end of the write says how many there
// were. In copy mode the same loop reports into the open copy dialog.
class ParameterLayerThread : public ThreadObserver, public Thread {
public:
    enum MessageType : uint32_t {
        kReadRow = 5,
        kReadSelected = 6,
        kWriteRow = 7,
        kWriteSelected = 8,
        kPause = 10,
        kResume = 11,
    };
    static constexpr int kInboxCapacity = 32;
    static constexpr int kWatchdogMarginMs = 500;
    static constexpr int kPauseWaitMs = 2000;

    struct Collaborators {
        ui::PaintManager& manager;  // the main window's
        CommParts comm;
        StationList& stations;
        std::atomic<int32_t>& progressCount;
        // The open copy dialog, or none; asked on the window thread.
        std::function<CopyReport*()> copyDialog;
        // Tells the user that unanswered of total requests got no answer; called on the window thread.
        std::function<void(int unanswered, int total)> reportUnanswered;
        // Tells the user, once at the end of a write, that notWritten of its total rows were not sent
        // because they hold no value or one that fails the check; called on the window thread.
        std::function<void(int notWritten, int total)> reportNotWritten = nullptr;
    };

    explicit ParameterLayerThread(Collaborators collaborators);
    ~ParameterLayerThread() override;

    const char* GetName() const override { return kServiceName; }
    int OnMessage(uint32_t senderThreadId, ThreadMessage* message) override;
    int Stop() override;

    RecordQueue& Inbox() { return inbox; }
    bool IsPausedAck() const { return pausedAck.load() != 0; }
    bool IsPauseRequested() const { return pauseRequest.load() != 0; }

    // The window's side of the pause handshake: asks for the pause and waits, at most maxWaitMs, for the
    // acknowledgement, which comes only in modes 5 and 6; in other modes the worker leaves the list alone
    // and there is nothing to wait for. True when the worker is known to be away from the list.
    bool PauseAndWait(int maxWaitMs = kPauseWaitMs);
    void Resume();

    // Forgets the running operation: later answers change rows but count toward nothing.
    void CancelOperation();
    // Starts a copy: the writes already queued by the copy dialog become the outstanding requests.
    void BeginCopy(const std::vector<MessageRecord>& writes);

    // Time without an answer after which an operation with unanswered requests ends.
    std::chrono::milliseconds WatchdogTime() const;
    const OutstandingRequests& Outstanding() const { return outstanding; }

    // One cycle of the worker loop without the sleep; the loop calls it, tests may too.
    void RunCycle();

protected:
    void Run() override;

private:
    void BuildRequests(uint32_t type, int32_t rowIndex);
    bool QueueRowRequest(ListOption& row, uint32_t station, bool write);
    void HandleParameterReply(const MessageRecord& reply);
    void HandleCopyReply(const MessageRecord& reply);
    void StoreLastValue(const MessageRecord& reply);
    void ExpireOperation(bool copyMode);
    // True while the open link lets the line fall quiet after a late answer before its next request.
    bool LinkQuietingLine() const;
    // Window thread: one more answer of the given operation.
    void AdvanceProgress(uint64_t operation);
    void AdvanceCopy(const MessageRecord& reply, uint64_t operation);
    // Runs the closure on the window thread unless this layer is gone by then.
    void PostToWindow(std::function<void()> closure);
    // Window thread: the operation has ended; tells about the rows it did not write, if any.
    void ReportNotWritten(uint64_t operation);

    Collaborators parts;
    RecordQueue inbox{kInboxCapacity};
    OutstandingRequests outstanding;
    std::atomic<int32_t> quit{0};
    std::atomic<int32_t> pausedAck{0};
    std::atomic<int32_t> pauseRequest{0};
    std::shared_ptr<char> lifeToken = std::make_shared<char>(0);

    // Rows of the current write that were not sent; window thread only.
    struct NotWritten {
        uint64_t operation = 0;
        int rows = 0;
        int total = 0;
    };
    NotWritten notWritten;
};
