#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "comm/CommParts.h"
#include "comm/RecordQueue.h"
#include "comm/WorkerThread.h"
#include "layers/OutstandingRequests.h"
#include "layers/ParameterViewSink.h"

class StationList;

// One row of a parameter operation, as the window took it from the rows it shows.
struct ParameterRowRequest {
    ParameterRowKey row;
    // What a write sends: the whole, checked value; none when the row holds no value or one that fails
    // the check, so the row is not written. Unused by a read.
    std::optional<int32_t> value;
};

// A read or write of some rows of one parameter list.
struct ParameterOperation {
    bool write = false;
    std::vector<ParameterRowRequest> rows;
};

// Reads and writes the function codes of the parameter area. The window thread hands it operations as
// data (through OnMessage: the message points at a ParameterOperation); the layer discards what is still
// queued for the link, puts the requests on the request queue and remembers them as the operation's
// outstanding requests. A write sends one request per row. On the serial link a read asks the rows of one
// station whose registers follow each other in one request (unless the link settings keep it to one per
// code); a block the drive refuses with an exception is asked again register by register. Progress counts
// rows, whatever the requests. Its worker takes the replies the exchange thread delivers, stores
// each value in the station's parameter records and reports the value and the progress to its sink. An
// answer counts toward the progress only when it answers an outstanding request; when requests stay
// unanswered the watchdog ends the operation. A row of a write without a value to send is not sent: it
// counts as done, and the end of the operation says how many there were.
// A value is taken only from a clean answer: a record saying no clean answer could be had for a row, or
// only answers that do not fit it came, leaves the row unread (told to the sink with the reason) and is
// counted apart at the end. A block that gets no answer, or no clean or fitting one, is asked again code by
// code; when those answers come where the block's did not, the station is read code by code from then on,
// until ForgetSingleReadStations (the link closed), and the end of the operation names it. In copy mode the same loop
// reports the copy's progress and report lines. The layer never touches a widget.
class ParameterLayerThread : public WorkerThread {
public:
    // Read or write messages point at a ParameterOperation (length its size); whether it reads or
    // writes is the message's type. One row or the ticked rows is the window's choice of rows.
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
        CommParts comm;
        StationList& stations;
        // Where the user's view is told what happened; the layer keeps it for its whole life.
        std::unique_ptr<ParameterViewSink> sink;
    };

    explicit ParameterLayerThread(Collaborators collaborators);
    ~ParameterLayerThread() override;

    const char* GetName() const override { return kServiceName; }

    bool IsPausedAck() const { return pausedAck.load() != 0; }
    bool IsPauseRequested() const { return pauseRequest.load() != 0; }

    // The window's side of the pause handshake: asks for the pause and waits, at most maxWaitMs, for the
    // acknowledgement, which comes only in modes 5 and 6; in other modes the worker leaves the list alone
    // and there is nothing to wait for. True when the worker is known to be away from the list.
    bool PauseAndWait(int maxWaitMs = kPauseWaitMs);
    void Resume();

    // Starts the operation (forgetting the running one) and returns its number.
    uint64_t StartOperation(const ParameterOperation& operation);
    // Forgets the running operation: later answers change rows but count toward nothing.
    void CancelOperation();
    // Starts a copy: the writes already queued by the copy dialog become the outstanding requests.
    void BeginCopy(const std::vector<MessageRecord>& writes);
    // Stations found not to answer reads of several codes, read code by code until forgotten.
    std::vector<uint32_t> SingleReadStations() const;
    // The link closed: the next connection may reach other drives under the same addresses.
    void ForgetSingleReadStations();
    // The running operation's number; reports of any other are stale.
    uint64_t CurrentOperation() const { return outstanding.Operation(); }

    // Time without an answer after which an operation with unanswered requests ends.
    std::chrono::milliseconds WatchdogTime() const;
    const OutstandingRequests& Outstanding() const { return outstanding; }

    // One cycle of the worker loop without the sleep; the loop calls it, tests may too.
    void RunCycle();

protected:
    void Run() override;
    // The operations (read or write rows, pause, resume) the window hands over.
    int OnOwnMessage(uint32_t senderThreadId, const ThreadMessage& message) override;

private:
    // The running operation's count of rows done; taken with the outstanding requests under one lock, so
    // a new operation never inherits the old one's answers.
    struct Progress {
        uint64_t operation = 0;
        int rows = 0;
        int done = 0;
        int notWritten = 0;
        bool ended = false;
        std::vector<ParameterRowKey> unanswered;  // of requests lost before the blocks were asked again
        std::vector<ParameterRowKey> unreliable;
        std::vector<ParameterRowKey> wrongAnswers;
        std::vector<LineAnomaly> anomalies;
        std::vector<AnswerMisfit> misfits;
        std::set<uint32_t> fellBack;  // stations with a block asked again code by code for want of an answer
        std::vector<uint32_t> singleReadStations;
        // Blocks of a station that went unanswered, held while one of their codes asked alone tells
        // whether the station answers at all.
        std::map<uint32_t, std::vector<MessageRecord>> heldBlocks;
    };

    void HandleParameterReply(const MessageRecord& reply);
    void HandleCopyReply(const MessageRecord& reply);
    // An unreliable or wrong-answer record: the block it names is asked again code by code, the row it
    // names stays unread.
    void HandleFailedExchange(const MessageRecord& failure);
    // What one step of the running operation tells the sink, taken under progressLock and told after it.
    struct Step {
        bool reported = false;
        uint64_t operation = 0;
        int done = 0;
        int rows = 0;
        std::optional<ParameterOperationEnd> end;
    };

    // Whether a read operation asks for consecutive registers in one request; decided as it starts.
    bool ReadsInBlocks() const;
    // The end of the running operation as it stands; progressLock held.
    ParameterOperationEnd EndLocked() const;
    void StoreLastValue(const MessageRecord& reply);
    void StoreValue(uint32_t station, uint32_t registerAddress, int32_t value);
    void ReportRow(const MessageRecord& reply);
    void ShowBlockAnswer(const MessageRecord& reply);
    // Replaces a refused block by reads of its registers one by one; progressLock held.
    // A block asked again for want of a clean answer tags its single reads, so their answers can tell that
    // the station takes no block reads.
    void ReadAloneLocked(const MessageRecord& block, bool forWantOfAnswer = false);
    // The station's held blocks asked again code by code, but for the code the probe asked; progressLock held.
    void ReleaseHeldLocked(uint32_t station, uint32_t probedRegister);
    // Counts moreDone rows more done; the step to report, none once the operation has ended.
    Step StepLocked(int moreDone);
    void Report(const Step& step);
    void ExpireOperation(bool copyMode);
    // True while the open link lets the line fall quiet after a late answer before its next request.
    bool LinkQuietingLine() const;
    static std::string CopyLine(const MessageRecord& record, const std::string& outcome);

    Collaborators parts;
    OutstandingRequests outstanding;
    mutable std::mutex progressLock;
    Progress progress;
    std::set<uint32_t> singleReadStations;  // progressLock
    std::atomic<int32_t> pausedAck{0};
    std::atomic<int32_t> pauseRequest{0};
};
