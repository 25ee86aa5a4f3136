#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <set>
#include <memory>

#include "comm/LineIntegrity.h"
#include "comm/LinkErrorSink.h"
#include "comm/RecordQueue.h"
#include "comm/ThreadReporter.h"
#include "comm/TrafficTap.h"
#include "comm/TransferState.h"
#include "comm/WorkerThread.h"

// What the serial, CAN and USB link threads share beside the worker's inbox and quit flag: the
// communication timeout and resend count, the orderly end (detach, stop, discard the inbox), and the
// exchange loop: take one request, send it, look for the answer, resend after the timeout, and give the
// request up after the last resend. Each link brings its own framing. Between cycles the thread waits
// until a record reaches its inbox, it is told to quit, or (while an answer is awaited) the link's
// descriptor has data. While an answer is awaited on a descriptor, nothing but those bytes or the
// timeout can change what the link does, so it waits until the timeout is due; a link without a
// descriptor, or with part of a frame in hand, looks every cycle. When an answer came so late that an
// answer to a resend may still be on its way, and the link could not tell that answer from the next
// request's, the thread lets the line fall quiet before it sends again.
//
// A link whose answers do not name their request (HoldsAnswers) takes a value only from a clean exchange:
// the line quiet before the request went out, exactly one well-formed answer that fits it, nothing else
// before the line is quiet again. The answer of an exchange is held back until the next exchange ended
// cleanly, or until the line stayed quiet for the hold window when nothing else is to be sent. Anything
// else the link notes (NoteAnomaly, NoteMisfit, TakeArrivals) spoils the exchange: the thread waits the
// line quiet, throws away the held answer and the current one, and asks both again in order; a request
// spoiled more than resendCount + 1 times ends as an unreliable or wrong-answer record. Every request
// still ends with exactly one record, in request order.
class LinkThread : public WorkerThread {
public:
    static constexpr int kInboxCapacity = 1000;
    static constexpr int kMinTimeoutMs = 50;

    // The flag a link device raises while open; shared so that a thread left running after a timed-out
    // stop never reads a freed flag.
    using OpenFlag = std::shared_ptr<const std::atomic<bool>>;

    // The reply queue is shared for the same reason: the thread may outlive its owner's teardown. The sink
    // takes the messages the user must see; without one they go to stderr.
    LinkThread(std::shared_ptr<RecordQueue> replyQueue, ThreadReporter* reporter,
               LinkErrorSink errorSink = {});
    ~LinkThread() override;

    const char* GetName() const override { return kLinkName; }

    void SetTimeout(int ms) { timeoutMs = ms <= kMinTimeoutMs ? kMinTimeoutMs : ms; }
    void SetResendCount(int n) { resendCount = n < 1 ? 1 : n; }
    int GetTimeout() const { return timeoutMs; }
    int GetResendCount() const { return resendCount; }
    // Where this thread records its frames; set before Start. A thread without one records nothing.
    void SetTrafficTap(std::shared_ptr<TrafficTap> tap) { traffic = std::move(tap); }
    // Where this thread counts what spoiled its exchanges; set before Start. None counts nothing.
    void SetLineIntegrity(std::shared_ptr<LineIntegrity> counters) { integrity = std::move(counters); }

    // True while an answer came late and the line is left to fall quiet; the next request waits for it.
    bool IsQuietingLine() const { return quietingLine.load(); }
    bool HasExited() const { return exited.load(); }

    // Detaches from the reporter (no delivery is under way once this returns), stops the thread and
    // discards what is left in the inbox. The most derived class calls it first thing in its destructor.
    // Returns false when the thread did not end in time.
    bool Finish();

protected:
    static constexpr int kMaxRepliesPerReceive = 5;
    using ReplyBatch = std::array<MessageRecord, kMaxRepliesPerReceive>;
    // What one look for the answer found.
    enum class Receipt {
        Answered,    // the replies collected (possibly none) are posted and the exchange ends
        NotYet,      // nothing valid yet: the timeout decides
        LinkClosed,  // the device is closing: nothing happens this cycle
    };

    // Sends the request (again, on a resend) in the link's own framing.
    virtual int SendRequest(const MessageRecord& request) = 0;
    virtual Receipt CollectReplies(ReplyBatch& replies, int& count) = 0;
    // The last resend went unanswered.
    virtual void AbandonRequest() {}
    // A descriptor that becomes readable when answer bytes arrive, or -1 when the link has none (its
    // CollectReplies then does its own waiting).
    virtual int AnswerDescriptor() { return -1; }
    // True while part of an answer is in hand whose end the link can only see by looking again later.
    virtual bool AnswerPartlyReceived() { return false; }
    // Asked once an exchange has ended, after sends frames went out for it: true when an answer to one of
    // them may still be on its way and could be taken for the next request's. The thread then keeps the
    // next request back until the line has been silent for as long as the late exchange took plus a
    // timeout, dropping what arrives meanwhile. A link whose answers name their request says false.
    virtual bool LateAnswerOnItsWay(int sends) {
        (void)sends;
        return false;
    }
    // Reads and drops the frames that arrived while the line falls quiet; true when there was one.
    virtual bool DropArrivedFrames() { return false; }
    // True for a link whose answers do not name their request: it holds each answer back (see above).
    virtual bool HoldsAnswers() const { return false; }
    // Reads, records and counts what arrived on the line outside an exchange: what it was to the
    // exchange that ended last (SecondAnswer for another answer to it), LineNotQuiet for bytes of a
    // frame still arriving, None on a quiet line.
    virtual LineAnomaly TakeArrivals() { return DropArrivedFrames() ? LineAnomaly::StrayFrame : LineAnomaly::None; }
    // The shortest silence that separates two frames on this link's line.
    virtual std::chrono::microseconds FrameGap() const { return std::chrono::milliseconds(1); }
    // What the link found in the exchange under way that spoils it: counted, and the exchange is asked
    // again once it has ended. station is the asked one when the frame named it, -1 otherwise.
    void NoteAnomaly(LineAnomaly anomaly, int station);
    // A well-formed answer of the asked station (or one naming another) that does not fit the request.
    void NoteMisfit(AnswerMisfit misfit, int station);
    // True while the request under way is asked again after a spoiled exchange.
    bool IsReasked() const { return currentReasks > 0; }
    // How a well-formed reply differs from what the request asked; None when it fits (or is the drive's
    // refusal, or a write echo that differs only in its value).
    static AnswerMisfit MisfitOf(const MessageRecord& reply, const MessageRecord& request);
    // An event without bytes about request (its answer thrown away, the request given up).
    void RecordEvent(TrafficVerdict verdict, const MessageRecord& request);
    // How long the answer's bytes take on the line, so that answers of different lengths compare by the
    // time the drive took before it began; zero where the link cannot tell.
    virtual std::chrono::microseconds AnswerWireTime(const MessageRecord& answer) const {
        (void)answer;
        return {};
    }
    // True when sending only hands the frame to the kernel; the answers a cycle finds then wait for the
    // cycle's next send (see Run). A send that may wait on the device (a USB transfer has a timeout of
    // its own) would hold them that long, so a link without this posts them at once.
    virtual bool SendsWithoutWaiting() const { return false; }

    void Run() final;

    // The link's kind, as its frames are recorded.
    virtual TrafficLink Kind() const { return TrafficLink::Serial; }
    // True while the frame being sent is the request again after a timeout.
    bool IsResend() const { return resending; }
    // Microseconds of the steady clock when the exchange under way was first sent, while recording; 0
    // when not known.
    int64_t ExchangeStartUs() const { return exchangeStartUs; }
    // Recording, cheap enough for every frame: nothing happens while nobody listens. A sent frame is the
    // request (or its resend) under way; its first send marks the exchange's start, the time every frame
    // that answers or ends it is measured from.
    bool Recording() const { return traffic != nullptr && traffic->IsListening(); }
    void RecordSent(const uint8_t* bytes, std::size_t length);
    void RecordReceived(TrafficVerdict verdict, const uint8_t* bytes, std::size_t length);
    // The exchange under way ended without an answer: no bytes, the request's station and function.
    void RecordNoAnswer();
    // A frame whose station, function or exception code the link reads otherwise than Modbus does.
    void RecordFrame(TrafficFrame frame);

    void MarkExited() { exited = true; }
    // Replies found in a cycle go on at the end of the cycle's send when the link SendsWithoutWaiting.
    void PostReply(const MessageRecord& reply);
    void ReportError(const std::string& text, const std::string& caption) const {
        if (errorSink) {
            errorSink(text, caption);
        } else {
            PrintLinkError(text, caption);
        }
    }

    TransferState transferState = TransferState::Idle;

private:
    using Clock = std::chrono::steady_clock;
    void ServeAwaitedReply();
    void EndExchange();
    void ServeQuietLine();
    void TakeNextRequest();
    void PostHeldReplies();
    // Waits for the link's bytes until deadline; only they or quit end it early.
    void WaitForLine(Clock::time_point deadline);
    Clock::time_point AnswerDue() const;
    // True once the timeout of the send under way passed with no send left; resends while one is.
    bool LastSendUnanswered();

    // What a link that holds its answers does (see the class comment).
    struct Pending {
        MessageRecord request{};
        int reasks = 0;
        bool decided = false;   // given up: record is posted in its turn instead of a send
        MessageRecord record{};
    };
    struct Held {
        MessageRecord request{};
        MessageRecord answer{};
        int reasks = 0;
        Clock::time_point answeredAt{};
        bool valid = false;
        // How long the drive took before its answer began: the response less the answer's own wire time.
        Clock::duration lead{};
    };
    enum class AfterQuiet { Nothing, Reask, SettleSilence };
    void ServeHeldExchange(Receipt receipt, const ReplyBatch& replies, int count);
    void TakeNextHeldRequest();
    bool WaitsOutHold() const;
    void ServeHeldAnswer();
    void AcceptCandidate(const MessageRecord& answer);
    void StartQuiet(Clock::duration silence, AfterQuiet then);
    void EndQuiet();
    void Reask();
    Pending Decide(const MessageRecord& request, int reasks, const MessageRecord& finalRecord, int limit);
    // The try under way got only well-formed answers of the asked station that do not fit it.
    bool OnlyOwnMisfit() const;
    LineAnomaly SpoiledBy() const;
    void PostHeldAnswer();
    Clock::duration HoldWindow(uint32_t station) const;
    Clock::duration SpoiledQuiet() const;
    bool TrySpoiled() const { return tryAnomaly != LineAnomaly::None || tryMisfit != AnswerMisfit::None; }

    static constexpr std::size_t kResponseMemory = 8;
    std::deque<Pending> waiting;  // re-asked requests first, then the one taken from the inbox
    Held held;
    int currentReasks = 0;
    bool currentOpen = false;  // the request under way still owes its record
    LineAnomaly tryAnomaly = LineAnomaly::None;
    AnswerMisfit tryMisfit = AnswerMisfit::None;
    bool tryOnlyMisfits = true;
    bool tryAnswered = false;  // a fitting answer came in the spoiled try
    AfterQuiet afterQuiet = AfterQuiet::Nothing;
    bool arrivedWhileQuiet = false;
    std::map<uint32_t, std::deque<Clock::duration>> responseTimes;  // of recent answers, per station
    // Of answers that were posted as clean: the time each drive took before its answer began. An answer
    // that begins far sooner than the station ever began one cannot be its answer to this request: it is
    // one still on its way from an earlier request.
    std::map<uint32_t, std::deque<Clock::duration>> leads;
    bool ImpossiblyEarly(const MessageRecord& answer) const;
    // Stations whose last unanswered request was followed by a quiet line: silent, not late.
    std::set<uint32_t> fellSilent;

    ReplyBatch heldReplies{};
    int heldCount = 0;
    MessageRecord currentRequest{};
    Clock::time_point sentAt{};
    Clock::time_point firstSentAt{};
    // While Quieting: the silence that ends the wait, and when it ends unless a frame comes first.
    Clock::duration quietSilence{};
    Clock::time_point quietUntil{};
    int resendsDone = 0;
    bool resending = false;
    int64_t exchangeStartUs = 0;
    std::shared_ptr<TrafficTap> traffic;
protected:
    std::shared_ptr<LineIntegrity> integrity;
private:
    const std::shared_ptr<RecordQueue> replyQueue;
    ThreadReporter* reporter;
    const LinkErrorSink errorSink;
    std::atomic<bool> exited{false};
    std::atomic<bool> quietingLine{false};
    std::atomic<int> timeoutMs{100};
    std::atomic<int> resendCount{1};
    bool finished = false;
};
