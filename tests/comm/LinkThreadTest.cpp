// The order in which a link thread sends requests and hands on their answers.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "comm/LinkThread.h"
#include "tests/support/TestObservers.h"

namespace {

// Answers every request at the first look, and notes at every send whether an answer already waits in
// the reply queue.
class AnsweringLink : public LinkThread {
public:
    AnsweringLink(std::shared_ptr<RecordQueue> replies, bool sendsWithoutWaiting)
        : LinkThread(replies, nullptr),
          replies(std::move(replies)),
          sendsWithoutWaiting(sendsWithoutWaiting) {}
    ~AnsweringLink() override { Finish(); }

    std::vector<bool> AnswerQueuedAtSends() {
        std::lock_guard guard(lock);
        return answerQueuedAtSends;
    }

protected:
    bool SendsWithoutWaiting() const override { return sendsWithoutWaiting; }
    int SendRequest(const MessageRecord& request) override {
        std::lock_guard guard(lock);
        answerQueuedAtSends.push_back(replies->HasData());
        sent = request;
        transferState = TransferState::AwaitingReply;
        return 0;
    }
    Receipt CollectReplies(ReplyBatch& batch, int& count) override {
        std::lock_guard guard(lock);
        batch[0] = sent;
        count = 1;
        return Receipt::Answered;
    }

private:
    const std::shared_ptr<RecordQueue> replies;
    const bool sendsWithoutWaiting;
    std::mutex lock;
    std::vector<bool> answerQueuedAtSends;
    MessageRecord sent{};
};

}  // namespace

// A link whose send only hands bytes to the kernel sends the next waiting request before it hands on the
// answer, so the exchange thread, woken by the answer, runs while the link waits instead of beside its
// send. A link whose send may wait on the device hands the answer on at once.
TEST(LinkThreadOrder, AnAnswerGoesOnAfterTheNextWaitingRequestOnlyWhenSendingDoesNotWait) {
    const struct {
        bool sendsWithoutWaiting;
        std::vector<bool> answerQueuedAtSends;
    } cases[] = {{true, {false, false}}, {false, {false, true}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sendsWithoutWaiting);
        auto replies = std::make_shared<RecordQueue>(16);
        AnsweringLink link(replies, c.sendsWithoutWaiting);
        const MessageRecord first = MessageRecord::ReadRequest(1, 0x0100, 1);
        const MessageRecord second = MessageRecord::ReadRequest(1, 0x0101, 1);
        link.Inbox().Put(first);
        link.Inbox().Put(second);
        ASSERT_EQ(link.Start(), 0);

        // Take no answer out before both requests went: a taken answer would hide what the send saw.
        ASSERT_TRUE(WaitFor([&] { return link.AnswerQueuedAtSends().size() == 2; }));
        std::vector<MessageRecord> answers;
        ASSERT_TRUE(WaitFor([&] {
            MessageRecord answer{};
            while (replies->Get(answer)) answers.push_back(answer);
            return answers.size() == 2;
        }));
        EXPECT_EQ(link.AnswerQueuedAtSends(), c.answerQueuedAtSends);
        // One answer per request, in request order; the last goes on with no request after it.
        EXPECT_EQ(answers[0].Address(), first.Address());
        EXPECT_EQ(answers[1].Address(), second.Address());
    }
}
