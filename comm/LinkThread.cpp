#include "comm/LinkThread.h"

LinkThread::LinkThread(std::shared_ptr<RecordQueue> replyQueue, ThreadReporter* reporter,
                       LinkErrorSink errorSink)
    : replyQueue(std::move(replyQueue)), reporter(reporter), errorSink(std::move(errorSink)) {
    inbox.WakeOnPut(WakeTarget());
}

LinkThread::~LinkThread() {
    Finish();
}

int LinkThread::OnMessage(uint32_t, ThreadMessage* message) {
    if (message == nullptr) return 0;
    if (const MessageRecord* record = message->DeliveredRecord()) {
        inbox.Put(*record);
    } else if (message->type == ThreadMessage::kQuit) {
        quit = true;
        Wake(WakeEvent::kQuit);
    }
    return 0;
}

bool LinkThread::Finish() {
    if (finished) return true;
    finished = true;
    if (reporter != nullptr) reporter->Detach(this);
    quit = true;
    Wake(WakeEvent::kQuit);
    const bool ended = Stop() == 0;
    inbox.Reset();
    transferState = TransferState::Idle;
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

void LinkThread::ServeAwaitedReply() {
    ReplyBatch replies{};
    int count = 0;
    const Receipt receipt = CollectReplies(replies, count);
    if (receipt == Receipt::LinkClosed) return;
    if (receipt == Receipt::Answered) {
        for (int i = 0; i < count && i < kMaxRepliesPerReceive; ++i) PostReply(replies[i]);
        transferState = TransferState::Idle;
        return;
    }
    // Measured on the steady clock, not counted in cycles, so the timeout holds whatever the sleep does.
    const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count();
    if (elapsedMs <= GetTimeout()) return;
    if (resendsDone < GetResendCount()) {
        SendRequest(currentRequest);
        sentAt = Clock::now();
        ++resendsDone;
    } else {
        AbandonRequest();
        transferState = TransferState::Idle;
    }
}

LinkThread::Clock::time_point LinkThread::AnswerDue() const {
    // Just past the timeout, so the look that follows finds it run out.
    return sentAt + std::chrono::milliseconds(GetTimeout()) + std::chrono::milliseconds(1);
}

void LinkThread::WaitForAnswer() {
    // A record put meanwhile cannot be sent before the answer, so only the answer's bytes or quit end
    // this wait early.
    const int descriptor = AnswerDescriptor();
    if (descriptor < 0 || AnswerPartlyReceived()) {
        // Without a descriptor the link's own look finds the answer; with part of a frame in hand, the
        // look finds the silence that ends it.
        WaitCycle(descriptor, WakeEvent::kQuit);
    } else {
        // Nothing but the answer's bytes or the timeout can change what the link does next: a wake-up
        // every cycle before then would find nothing to do.
        WaitUntil(AnswerDue(), descriptor, WakeEvent::kQuit);
    }
}

void LinkThread::TakeNextRequest() {
    MessageRecord request{};
    if (!inbox.Get(request)) return;
    currentRequest = request;
    SendRequest(currentRequest);
    resendsDone = 0;
    sentAt = Clock::now();
}

void LinkThread::Run() {
    for (;;) {
        if (QuitRequested()) {
            MarkExited();
            break;
        }
        // Both can happen in one cycle: when the answer arrives the next request goes out at once.
        if (transferState == TransferState::AwaitingReply) ServeAwaitedReply();
        if (transferState == TransferState::Idle) TakeNextRequest();
        // Only now do the answers go on, waking the exchange thread: it then runs while this thread
        // waits for the next answer, not beside it while it sends (which costs both more processor time).
        PostHeldReplies();
        // A request that could not be sent leaves the thread idle with more perhaps waiting.
        if (transferState == TransferState::Idle && inbox.HasData()) continue;
        // An idle link waits for its inbox or quit, both of which wake it.
        if (transferState == TransferState::AwaitingReply) {
            WaitForAnswer();
        } else {
            WaitForWork();
        }
    }
}
