#include "comm/LinkThread.h"

#include <algorithm>
#include <vector>

#include "protocol/DriveCodes.h"

LinkThread::LinkThread(std::shared_ptr<RecordQueue> replyQueue, ThreadReporter* reporter,
                       LinkErrorSink errorSink)
    : WorkerThread(kInboxCapacity),
      replyQueue(std::move(replyQueue)),
      reporter(reporter),
      errorSink(std::move(errorSink)) {}

LinkThread::~LinkThread() {
    Finish();
}

bool LinkThread::Finish() {
    if (finished) return true;
    finished = true;
    if (reporter != nullptr) reporter->Detach(this);
    const bool ended = Stop() == 0;
    Inbox().Reset();
    transferState = TransferState::Idle;
    quietingLine = false;
    return ended;
}

void LinkThread::PostReply(const MessageRecord& reply) {
    if (!SendsWithoutWaiting()) {
        replyQueue->Put(reply);
        return;
    }
    // A full hold goes on first, so replies never overtake each other.
    if (heldCount == kMaxRepliesPerReceive) PostHeldReplies();
    heldReplies[heldCount++] = reply;
}

void LinkThread::PostHeldReplies() {
    for (int i = 0; i < heldCount; ++i) replyQueue->Put(heldReplies[i]);
    heldCount = 0;
}

void LinkThread::RecordFrame(TrafficFrame frame) {
    if (!Recording()) return;
    frame.link = Kind();
    if (frame.direction == TrafficDirection::Sent) {
        frame.verdict = resending ? TrafficVerdict::Resend : TrafficVerdict::Request;
        frame.timeUs = TrafficTap::NowUs();
        if (!resending) exchangeStartUs = frame.timeUs;
    }
    frame.requestTimeUs = exchangeStartUs;
    traffic->Record(frame);
}

void LinkThread::RecordNoAnswer() {
    if (!Recording()) return;
    TrafficFrame frame;
    frame.direction = TrafficDirection::Received;
    frame.verdict = TrafficVerdict::NoAnswer;
    frame.station = static_cast<uint8_t>(currentRequest.station);
    frame.function = static_cast<uint8_t>(currentRequest.function & 0x7F);
    RecordFrame(frame);
}

void LinkThread::RecordSent(const uint8_t* bytes, std::size_t length) {
    if (!Recording()) return;
    const int64_t now = TrafficTap::NowUs();
    if (!resending) exchangeStartUs = now;
    traffic->RecordBytes(TrafficDirection::Sent, Kind(), resending ? TrafficVerdict::Resend : TrafficVerdict::Request,
                         bytes, length, exchangeStartUs, now);
}

void LinkThread::RecordReceived(TrafficVerdict verdict, const uint8_t* bytes, std::size_t length) {
    if (!Recording()) return;
    traffic->RecordBytes(TrafficDirection::Received, Kind(), verdict, bytes, length, exchangeStartUs);
}

void LinkThread::ServeAwaitedReply() {
    ReplyBatch replies{};
    int count = 0;
    const Receipt receipt = CollectReplies(replies, count);
    if (receipt == Receipt::LinkClosed) return;
    if (HoldsAnswers()) {
        ServeHeldExchange(receipt, replies, count);
        return;
    }
    if (receipt == Receipt::Answered) {
        for (int i = 0; i < count && i < kMaxRepliesPerReceive; ++i) PostReply(replies[i]);
        EndExchange();
        return;
    }
    if (!LastSendUnanswered()) return;
    RecordNoAnswer();
    AbandonRequest();
    EndExchange();
}

bool LinkThread::LastSendUnanswered() {
    // Measured on the steady clock, not counted in cycles, so the timeout holds whatever the sleep does.
    const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count();
    if (elapsedMs <= GetTimeout()) return false;
    if (resendsDone < GetResendCount()) {
        resending = true;
        SendRequest(currentRequest);
        sentAt = Clock::now();
        ++resendsDone;
        return false;
    }
    return true;
}

void LinkThread::NoteAnomaly(LineAnomaly anomaly, int station) {
    if (anomaly == LineAnomaly::None) return;
    tryAnomaly = anomaly;
    tryOnlyMisfits = false;
    if (integrity) integrity->Add(anomaly, station);
}

void LinkThread::NoteMisfit(AnswerMisfit misfit, int /*station*/) {
    if (misfit == AnswerMisfit::None) return;
    tryMisfit = misfit;
    if (integrity) integrity->AddMisfit();
}

AnswerMisfit LinkThread::MisfitOf(const MessageRecord& reply, const MessageRecord& request) {
    if (ReplyAnswers(reply, request) || reply.IsFailure()) return AnswerMisfit::None;
    if (reply.station != request.station) return AnswerMisfit::OtherStation;
    if (reply.function == FunctionCode::ExceptionOf(request.function)) return AnswerMisfit::WrongCount;
    if (reply.function != request.function) return AnswerMisfit::OtherFunction;
    if (reply.Address() != request.Address()) return AnswerMisfit::OtherRegister;
    if (request.function == FunctionCode::kReadRegisters) return AnswerMisfit::WrongCount;
    // A write echoed with another value: the wrong echo of its own record, not a misfit.
    return AnswerMisfit::None;
}

void LinkThread::RecordEvent(TrafficVerdict verdict, const MessageRecord& request) {
    if (!Recording()) return;
    TrafficFrame frame;
    frame.direction = TrafficDirection::Received;
    frame.verdict = verdict;
    frame.station = static_cast<uint8_t>(request.station);
    frame.function = static_cast<uint8_t>(request.function & 0x7F);
    frame.link = Kind();
    frame.timeUs = TrafficTap::NowUs();
    traffic->Record(frame);
}

void LinkThread::ServeHeldExchange(Receipt receipt, const ReplyBatch& replies, int count) {
    const bool answered = receipt == Receipt::Answered && count > 0;
    if (answered && replies[0].IsLinkLost()) {
        PostHeldAnswer();
        PostReply(replies[0]);
        currentOpen = false;
        transferState = TransferState::Idle;
        return;
    }
    if (answered) {
        if (!TrySpoiled() && ImpossiblyEarly(replies[0])) {
            NoteAnomaly(LineAnomaly::EarlyAnswer, static_cast<int>(currentRequest.station));
        } else if (!TrySpoiled()) {
            AcceptCandidate(replies[0]);
            return;
        }
        // A fitting answer came, but not alone.
        tryAnswered = true;
        tryOnlyMisfits = false;
        StartQuiet(SpoiledQuiet(), AfterQuiet::Reask);
        return;
    }
    // A spoiled try waits for its fitting answer until the timeout, but is not sent again: it is asked
    // again as a fresh exchange once the line is quiet.
    const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count();
    if (TrySpoiled() && elapsedMs > GetTimeout()) {
        // A drive that answered the request itself, only in the wrong shape, is no sign of an answer on its
        // way: a short silence does before it is asked again.
        StartQuiet(OnlyOwnMisfit() ? std::max<Clock::duration>(FrameGap() * 4, HoldWindow(currentRequest.station))
                                   : SpoiledQuiet(),
                   AfterQuiet::Reask);
        return;
    }
    if (!LastSendUnanswered()) return;
    RecordNoAnswer();
    if (responseTimes.count(currentRequest.station) != 0 && fellSilent.count(currentRequest.station) == 0) {
        // A station that answered before may answer late: only a quiet line shows that nothing is coming.
        StartQuiet(SpoiledQuiet(), AfterQuiet::SettleSilence);
        return;
    }
    PostHeldAnswer();
    AbandonRequest();
    currentOpen = false;
    EndExchange();
}

void LinkThread::AcceptCandidate(const MessageRecord& answer) {
    // This exchange ended cleanly, so the answer held before it stands.
    PostHeldAnswer();
    const Clock::time_point now = Clock::now();
    held = Held{currentRequest, answer, currentReasks, now, true, now - sentAt - AnswerWireTime(answer)};
    currentOpen = false;
    fellSilent.erase(currentRequest.station);
    std::deque<Clock::duration>& times = responseTimes[currentRequest.station];
    times.push_back(now - sentAt);
    if (times.size() > kResponseMemory) times.pop_front();
    EndExchange();
}

bool LinkThread::ImpossiblyEarly(const MessageRecord& answer) const {
    const auto found = leads.find(currentRequest.station);
    if (found == leads.end() || found->second.size() < 3) return false;
    const Clock::duration fastest = *std::min_element(found->second.begin(), found->second.end());
    const Clock::duration lead = Clock::now() - sentAt - AnswerWireTime(answer);
    // A drive's turnaround varies little; jitter of the machine only ever makes an answer look later.
    const Clock::duration margin = std::max<Clock::duration>(FrameGap() * 2, std::chrono::milliseconds(1));
    return lead < fastest * 7 / 10 && fastest - lead > margin;
}

void LinkThread::PostHeldAnswer() {
    if (!held.valid) return;
    held.valid = false;
    std::deque<Clock::duration>& recent = leads[held.request.station];
    recent.push_back(held.lead);
    if (recent.size() > kResponseMemory) recent.pop_front();
    PostReply(held.answer);
}

LinkThread::Clock::duration LinkThread::HoldWindow(uint32_t station) const {
    Clock::duration longest{};
    const auto found = responseTimes.find(station);
    if (found != responseTimes.end()) {
        for (const Clock::duration& time : found->second) longest = std::max(longest, time);
    }
    const Clock::duration window = std::max<Clock::duration>(FrameGap(), longest * 3 / 2);
    return std::min<Clock::duration>(window, std::chrono::milliseconds(GetTimeout()));
}

LinkThread::Clock::duration LinkThread::SpoiledQuiet() const {
    // Long enough for an answer as late as this exchange took, or a whole timeout, to show.
    return std::max<Clock::duration>(Clock::now() - firstSentAt, std::chrono::milliseconds(GetTimeout()));
}

void LinkThread::StartQuiet(Clock::duration silence, AfterQuiet then) {
    quietSilence = silence;
    quietUntil = Clock::now() + silence;
    afterQuiet = then;
    arrivedWhileQuiet = false;
    transferState = TransferState::Quieting;
    quietingLine = true;
}

void LinkThread::EndQuiet() {
    const AfterQuiet then = afterQuiet;
    afterQuiet = AfterQuiet::Nothing;
    if (then == AfterQuiet::Reask) {
        // What came after the try, while the line fell quiet, may have been the fitting answer.
        if (arrivedWhileQuiet) tryOnlyMisfits = false;
        Reask();
    } else if (then == AfterQuiet::SettleSilence) {
        if (arrivedWhileQuiet) {
            NoteAnomaly(LineAnomaly::LateAnswer, static_cast<int>(currentRequest.station));
            Reask();
        } else {
            // Silent, not late: its next unanswered requests need no such wait until it answers again.
            fellSilent.insert(currentRequest.station);
            PostHeldAnswer();
            AbandonRequest();
            currentOpen = false;
        }
    }
}

LineAnomaly LinkThread::SpoiledBy() const {
    if (tryAnomaly != LineAnomaly::None) return tryAnomaly;
    return tryMisfit == AnswerMisfit::OtherStation ? LineAnomaly::StrayFrame : LineAnomaly::SecondAnswer;
}

bool LinkThread::OnlyOwnMisfit() const {
    return tryAnomaly == LineAnomaly::None && tryOnlyMisfits && !tryAnswered && tryMisfit != AnswerMisfit::None &&
           tryMisfit != AnswerMisfit::OtherStation;
}

LinkThread::Pending LinkThread::Decide(const MessageRecord& request, int reasks, const MessageRecord& finalRecord,
                                       int limit) {
    if (reasks < limit) {
        if (integrity) integrity->AddRetry();
        return Pending{request, reasks + 1, false, {}};
    }
    return Pending{request, reasks, true, finalRecord};
}

void LinkThread::Reask() {
    // In request order: the held answer's request went out before the one under way.
    std::vector<Pending> again;
    // An answer asked again on a quiet line is not put in doubt by the next request's own wrong-shaped
    // answer: that frame names the asked station and cannot be taken for anyone's value.
    const bool onlyOwnMisfit = OnlyOwnMisfit();
    if (held.valid && held.reasks > 0 && onlyOwnMisfit) PostHeldAnswer();
    if (held.valid) {
        held.valid = false;
        RecordEvent(TrafficVerdict::Discarded, held.request);
        again.push_back(Decide(held.request, held.reasks, MessageRecord::Unreliable(held.request, SpoiledBy()),
                               GetResendCount() + 1));
    }
    if (currentOpen) {
        currentOpen = false;
        if (tryAnswered) RecordEvent(TrafficVerdict::Discarded, currentRequest);
        const bool wrong = tryOnlyMisfits && tryMisfit != AnswerMisfit::None;
        const MessageRecord last = wrong ? MessageRecord::WrongAnswer(currentRequest, tryMisfit)
                                         : MessageRecord::Unreliable(currentRequest, SpoiledBy());
        // A drive that keeps answering in the wrong shape gets the resends, not the spoiled line's extra try.
        again.push_back(Decide(currentRequest, currentReasks, last,
                               onlyOwnMisfit ? GetResendCount() : GetResendCount() + 1));
    }
    waiting.insert(waiting.begin(), again.begin(), again.end());
}

bool LinkThread::WaitsOutHold() const {
    if (!held.valid) return false;
    if (!waiting.empty()) return waiting.front().decided;
    return !Inbox().HasData();
}

void LinkThread::ServeHeldAnswer() {
    const LineAnomaly arrived = TakeArrivals();
    if (arrived != LineAnomaly::None) {
        tryAnomaly = arrived;
        currentOpen = false;
        StartQuiet(SpoiledQuiet(), AfterQuiet::Reask);
        return;
    }
    if (Clock::now() >= held.answeredAt + HoldWindow(held.request.station)) PostHeldAnswer();
}

void LinkThread::TakeNextHeldRequest() {
    if (waiting.empty()) {
        MessageRecord request{};
        if (!Inbox().Get(request)) return;
        waiting.push_back(Pending{request, 0, false, {}});
    }
    if (waiting.front().decided) {
        if (held.valid) return;  // the hold window decides first
        const Pending given = waiting.front();
        waiting.pop_front();
        RecordEvent(TrafficVerdict::Unreliable, given.request);
        PostReply(given.record);
        return;
    }
    // The line must be quiet before the request goes out; what came since the last exchange spoils that
    // exchange's answer if it is still held.
    const LineAnomaly arrived = TakeArrivals();
    if (arrived != LineAnomaly::None) {
        if (integrity) integrity->Add(LineAnomaly::LineNotQuiet);
        if (held.valid) {
            tryAnomaly = arrived;
            tryMisfit = AnswerMisfit::None;
            currentOpen = false;
            Reask();
        }
        StartQuiet(HoldWindow(waiting.front().request.station), AfterQuiet::Nothing);
        return;
    }
    const Pending next = waiting.front();
    waiting.pop_front();
    currentRequest = next.request;
    currentReasks = next.reasks;
    currentOpen = true;
    tryAnomaly = LineAnomaly::None;
    tryMisfit = AnswerMisfit::None;
    tryOnlyMisfits = true;
    tryAnswered = false;
    resending = false;
    exchangeStartUs = 0;
    SendRequest(currentRequest);
    resendsDone = 0;
    sentAt = Clock::now();
    firstSentAt = sentAt;
    // A request that could not be sent owes no record, as on a link that does not hold its answers.
    if (transferState == TransferState::Idle) currentOpen = false;
}

void LinkThread::EndExchange() {
    transferState = TransferState::Idle;
    if (!LateAnswerOnItsWay(resendsDone + 1)) return;
    // An answer still due may take as long as the late exchange took, counted from when the drive turns
    // to it; a timeout more covers the drive that answers its requests one after the other.
    const Clock::time_point now = Clock::now();
    const Clock::duration timeout = std::chrono::milliseconds(GetTimeout());
    quietSilence = std::max<Clock::duration>(now - firstSentAt, timeout) + timeout;
    quietUntil = now + quietSilence;
    transferState = TransferState::Quieting;
    quietingLine = true;
}

void LinkThread::ServeQuietLine() {
    // Only silence ends the wait, not a count of the frames still due: a drive that fell behind may hold
    // more answers than this exchange sent frames (one a program before us never waited for).
    const bool arrived = HoldsAnswers() ? TakeArrivals() != LineAnomaly::None : DropArrivedFrames();
    if (arrived) {
        arrivedWhileQuiet = true;
        quietUntil = Clock::now() + quietSilence;
    } else if (Clock::now() >= quietUntil) {
        transferState = TransferState::Idle;
        EndQuiet();
        quietingLine = transferState == TransferState::Quieting;
    }
}

LinkThread::Clock::time_point LinkThread::AnswerDue() const {
    // Just past the timeout, so the look that follows finds it run out.
    return sentAt + std::chrono::milliseconds(GetTimeout()) + std::chrono::milliseconds(1);
}

void LinkThread::WaitForLine(Clock::time_point deadline) {
    // A record put meanwhile cannot be sent before the answer (or the quiet line), so only the line's
    // bytes or quit end this wait early.
    const int descriptor = AnswerDescriptor();
    if (descriptor < 0 || AnswerPartlyReceived()) {
        // Without a descriptor the link's own look finds the answer; with part of a frame in hand, the
        // look finds the silence that ends it.
        WaitCycle(descriptor, WakeEvent::kQuit);
    } else {
        // Nothing but the answer's bytes or the timeout can change what the link does next: a wake-up
        // every cycle before then would find nothing to do.
        WaitUntil(deadline, descriptor, WakeEvent::kQuit);
    }
}

void LinkThread::TakeNextRequest() {
    MessageRecord request{};
    if (!Inbox().Get(request)) return;
    currentRequest = request;
    resending = false;
    exchangeStartUs = 0;
    SendRequest(currentRequest);
    resendsDone = 0;
    sentAt = Clock::now();
    firstSentAt = sentAt;
}

void LinkThread::Run() {
    const bool holds = HoldsAnswers();
    for (;;) {
        if (QuitRequested()) {
            MarkExited();
            break;
        }
        // Both can happen in one cycle: when the answer arrives the next request goes out at once.
        if (transferState == TransferState::AwaitingReply) ServeAwaitedReply();
        if (transferState == TransferState::Quieting) ServeQuietLine();
        if (transferState == TransferState::Idle) {
            if (!holds) {
                TakeNextRequest();
            } else if (WaitsOutHold()) {
                ServeHeldAnswer();
            } else {
                TakeNextHeldRequest();
            }
        }
        // Only now do the answers go on, waking the exchange thread: it then runs while this thread
        // waits for the next answer, not beside it while it sends (which costs both more processor time).
        PostHeldReplies();
        const bool holding = holds && WaitsOutHold();
        // A request that could not be sent leaves the thread idle with more perhaps waiting.
        if (transferState == TransferState::Idle && !holding && (Inbox().HasData() || !waiting.empty())) continue;
        // An idle link waits for its inbox or quit, both of which wake it.
        if (transferState == TransferState::AwaitingReply) {
            WaitForLine(AnswerDue());
        } else if (transferState == TransferState::Quieting) {
            WaitForLine(quietUntil);
        } else if (holding) {
            // The held answer goes on once the window passed quietly; a request or the line's bytes come first.
            WaitUntil(held.answeredAt + HoldWindow(held.request.station), AnswerDescriptor(), WakeEvent::kAnyReason);
        } else {
            WaitForWork();
        }
    }
}
