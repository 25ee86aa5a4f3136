#include "comm/LinkThread.h"

#include <algorithm>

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
    if (receipt == Receipt::Answered) {
        for (int i = 0; i < count && i < kMaxRepliesPerReceive; ++i) PostReply(replies[i]);
        EndExchange();
        return;
    }
    // Measured on the steady clock, not counted in cycles, so the timeout holds whatever the sleep does.
    const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count();
    if (elapsedMs <= GetTimeout()) return;
    if (resendsDone < GetResendCount()) {
        resending = true;
        SendRequest(currentRequest);
        sentAt = Clock::now();
        ++resendsDone;
    } else {
        RecordNoAnswer();
        AbandonRequest();
        EndExchange();
    }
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
    if (DropArrivedFrames()) {
        quietUntil = Clock::now() + quietSilence;
    } else if (Clock::now() >= quietUntil) {
        transferState = TransferState::Idle;
        quietingLine = false;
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
    for (;;) {
        if (QuitRequested()) {
            MarkExited();
            break;
        }
        // Both can happen in one cycle: when the answer arrives the next request goes out at once.
        if (transferState == TransferState::AwaitingReply) ServeAwaitedReply();
        if (transferState == TransferState::Quieting) ServeQuietLine();
        if (transferState == TransferState::Idle) TakeNextRequest();
        // Only now do the answers go on, waking the exchange thread: it then runs while this thread
        // waits for the next answer, not beside it while it sends (which costs both more processor time).
        PostHeldReplies();
        // A request that could not be sent leaves the thread idle with more perhaps waiting.
        if (transferState == TransferState::Idle && Inbox().HasData()) continue;
        // An idle link waits for its inbox or quit, both of which wake it.
        if (transferState == TransferState::AwaitingReply) {
            WaitForLine(AnswerDue());
        } else if (transferState == TransferState::Quieting) {
            WaitForLine(quietUntil);
        } else {
            WaitForWork();
        }
    }
}
