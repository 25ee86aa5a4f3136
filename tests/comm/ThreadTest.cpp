/*
 * Exercises the thread base class, the reporter that passes records to observers by name, and the
 * event that threads sleep on. Small workers derived from Thread publish their progress through
 * atomics; the tests wait on those before they act, so that a stop or a wake meets the worker in a
 * known state. The WakeEvent tests call the event directly, with pipes as descriptors. Many waits
 * are an hour long, so a missed wake shows as a hanging test and not as a late success.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "comm/Thread.h"
#include "comm/ThreadReporter.h"
#include "tests/support/TestObservers.h"

namespace {
class ThrowingWorker : public Thread {
public:
    // Stop belongs in the derived destructor: by the time the base destructor runs, the members
    // that Run uses are already gone.
    ~ThrowingWorker() override { Stop(); }
    std::atomic<bool> entered{false};

protected:
    void Run() override {
        // Set before the throw, so the test knows the body was really entered and did not merely
        // fail to start.
        entered = true;
        // The test process survives only if Thread catches this before it leaves the thread
        // function.
        throw std::runtime_error("worker failed");
    }
};

// Counts its cycles until told to quit. A clocked worker ends each cycle with the cycle's wait; an idle
// one (nothing the clock drives) only waits for work.
class LoopingWorker : public Thread {
public:
    enum class Wait { kCycle, kForWork };
    explicit LoopingWorker(Wait wait = Wait::kCycle) : wait(wait) {}
    ~LoopingWorker() override {
        // The loop looks at nothing but this flag, so it has to be set before Stop begins to wait.
        quit = true;
        Stop();
    }
    std::atomic<bool> quit{false};
    std::atomic<int> cycles{0};

protected:
    void Run() override {
        while (!quit) {
            // Counted before the wait, so a worker seen waiting has counted at least one cycle.
            ++cycles;
            if (wait == Wait::kCycle) {
                WaitCycle();
            } else {
                WaitForWork();
            }
        }
    }

private:
    // Fixed before the thread starts, so Run can read it without a lock.
    const Wait wait;
};

// Ignores every request to end until released: stands for a body stuck in a call that cannot be
// interrupted.
class StuckWorker : public Thread {
public:
    std::atomic<bool> release{false};
    // Set as the last act of Run, while the thread itself may still be winding down; a reader who
    // wants to free the object must also wait for IsRunning to turn false.
    std::atomic<bool> left{false};

protected:
    void Run() override {
        while (!release) WaitCycle();
        left = true;
    }
};

// Makes Deliver callable from the tests, so a record can be sent without a running thread behind
// the reporter.
class TestReporter : public ThreadReporter {
public:
    using ThreadReporter::Deliver;
};
}  // namespace

TEST(Thread, WorkerWhoseBodyThrowsEndsQuietly) {
    ThrowingWorker worker;
    ASSERT_EQ(worker.Start(), 0);
    ASSERT_TRUE(WaitFor([&] { return worker.entered.load(); }));
    EXPECT_EQ(worker.Stop(), 0);
    EXPECT_FALSE(worker.IsRunning());
}

TEST(Thread, NeverStartedWorkerStopsAtOnce) {
    LoopingWorker worker;
    EXPECT_FALSE(worker.IsRunning());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(worker.Stop(), 0);
    // With no thread to wait for, Stop must return without using up its stop wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
}

TEST(Thread, RunningWorkerEndsOnItsQuitFlag) {
    LoopingWorker worker;
    worker.Start();
    // Two cycles prove that the worker came back from a wait at least once.
    ASSERT_TRUE(WaitFor([&] { return worker.cycles.load() >= 2; }));
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_NE(worker.GetThreadId(), 0u);
    worker.quit = true;
    EXPECT_EQ(worker.Stop(), 0);
    EXPECT_FALSE(worker.IsRunning());
}

TEST(Thread, StopGivesUpAfterTheWaitAndLeavesTheThreadRunning) {
    // The worker outlives the failed stop on purpose: a thread left running must not find its object freed.
    auto* worker = new StuckWorker;
    worker->Start();
    // The worker stays in its loop because release is still false, so Stop returns -1 once its
    // wait has run out.
    EXPECT_EQ(worker->Stop(), -1);
    EXPECT_TRUE(worker->IsRunning());
    worker->release = true;
    ASSERT_TRUE(WaitFor([&] { return worker->left.load(); }));
    // Needed on top of left: deleting between the end of Run and the end of the thread would free
    // an object still in use.
    ASSERT_TRUE(WaitFor([&] { return !worker->IsRunning(); }));
    delete worker;
}

TEST(ThreadReporter, ObserverAttachedTwiceGetsEachRecordTwiceAndOneDetachRemovesBoth) {
    TestReporter reporter;
    RecordingObserver link(ThreadObserver::kLinkName);
    reporter.Attach(&link);
    reporter.Attach(&link);
    // Deliver returns the number of deliveries made, here one per attachment.
    EXPECT_EQ(reporter.Deliver(ThreadObserver::kLinkName, Tagged(5), 0), 2);
    EXPECT_EQ(link.TakeTags(), (std::vector<uint32_t>{5, 5}));
    reporter.Detach(&link);
    EXPECT_EQ(reporter.Deliver(ThreadObserver::kLinkName, Tagged(6), 0), 0);
    EXPECT_TRUE(link.TakeTags().empty());
}

TEST(ThreadReporter, OnlyExactNamesReceive) {
    TestReporter reporter;
    RecordingObserver exact(ThreadObserver::kServiceName);
    RecordingObserver other("ServerThreadX");
    RecordingObserver base("ThreadObserver");
    reporter.Attach(&exact);
    reporter.Attach(&other);
    reporter.Attach(&base);
    // Attaching null must not disturb the delivery that follows.
    reporter.Attach(nullptr);
    reporter.Deliver(ThreadObserver::kServiceName, Tagged(1), 0);
    EXPECT_EQ(exact.TakeTags().size(), 1u);
    EXPECT_TRUE(other.TakeTags().empty());
    EXPECT_TRUE(base.TakeTags().empty());
}

TEST(ThreadReporter, DeliverWithAnotherLengthIsIgnoredByReceivers) {
    RecordingObserver link(ThreadObserver::kLinkName);
    MessageRecord record = Tagged(3);
    // The record and the message kind are both valid, so only the length of 32 can make the
    // observer turn it away.
    ThreadMessage wrongLength{&record, 32, ThreadMessage::kDeliver};
    link.OnMessage(0, &wrongLength);
    EXPECT_TRUE(link.TakeTags().empty());
}

namespace {
// Ends on its own flag only; its wait cannot run out by itself.
class WaitingWorker : public Thread {
public:
    // An hour means that only a signal can end the wait within the life of the test.
    WaitingWorker() { SetLongestWait(std::chrono::hours(1)); }
    ~WaitingWorker() override {
        // Set first, as a worker woken by Stop checks this flag and would otherwise go back to
        // sleep.
        quit = true;
        Stop();
    }
    std::atomic<bool> quit{false};

protected:
    void Run() override {
        while (!quit) WaitCycle();
    }
};
}  // namespace

TEST(Thread, StopWakesAWorkerInTheMiddleOfItsWait) {
    WaitingWorker worker;
    worker.Start();
    // Without this the stop could come before the worker sleeps, and waking it would not be
    // tested.
    ASSERT_TRUE(WaitFor([&] { return worker.IsWaiting(); }));
    worker.quit = true;
    EXPECT_EQ(worker.Stop(), 0);
    // Exact equality: the worker was woken to quit and for no other reason.
    EXPECT_EQ(worker.LastWakeReasons(), WakeEvent::kQuit);
}

TEST(Thread, IdleWorkerSleepsThroughCyclesYetARecordWakesItAtOnce) {
    using Clock = std::chrono::steady_clock;
    LoopingWorker worker(LoopingWorker::Wait::kForWork);
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return worker.IsWaiting(); }));
    const int before = worker.cycles.load();
    const auto start = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return Clock::now() >= start + 5 * Thread::kCycle; }));
    const int woken = worker.cycles.load() - before;
    // Unsignalled, the worker can only have woken once per idle wait that ran out, however late this
    // thread got to look; a worker woken every cycle would exceed that.
    const auto idleWaitsPassed = (Clock::now() - start) / Thread::kIdleWait;
    // The extra one covers an idle wait that was already partly over when counting began. If less
    // than one idle wait has passed, the quotient is 0 and a single wake is allowed.
    EXPECT_LE(woken, idleWaitsPassed + 1);

    worker.Wake(WakeEvent::kRecord);
    EXPECT_TRUE(WaitFor([&] { return worker.LastWakeReasons() == WakeEvent::kRecord; }));
}

TEST(WakeEvent, ReasonSignalledBeforeTheWaitEndsItAtOnceAndIsThenCleared) {
    WakeEvent event;
    event.Signal(WakeEvent::kRecord);
    event.Signal(WakeEvent::kQuit);
    // Reasons are bits that pile up until a wait collects them, so both signals come back from one
    // call.
    EXPECT_EQ(event.Wait(std::chrono::hours(1)), WakeEvent::kRecord | WakeEvent::kQuit);
    // A zero wait only looks at what is left; a timeout shows that the first wait cleared both
    // bits.
    EXPECT_EQ(event.Wait(std::chrono::microseconds(0)), WakeEvent::kTimedOut);
}

TEST(WakeEvent, ReasonOutsideTheWakingSetNeitherEndsTheWaitNorIsLost) {
    WakeEvent event;
    event.Signal(WakeEvent::kRecord);
    // Only kQuit may end this wait. The pending record lets it time out and stays stored for the
    // next call, which reports it together with the quit.
    EXPECT_EQ(event.Wait(std::chrono::milliseconds(20), -1, WakeEvent::kQuit), WakeEvent::kTimedOut);

    std::thread quitter([&] { event.Signal(WakeEvent::kQuit); });
    EXPECT_EQ(event.Wait(std::chrono::hours(1), -1, WakeEvent::kQuit), WakeEvent::kRecord | WakeEvent::kQuit);
    quitter.join();
}

TEST(WakeEvent, SignalFromAnotherThreadEndsEitherKindOfWait) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // -1 waits without a descriptor, the pipe's read end with one. Nobody writes to the pipe, so
    // only the signal can end either wait.
    for (int descriptor : {-1, fds[0]}) {
        WakeEvent event;
        std::atomic<bool> waiting{false};
        std::thread signaller([&] {
            while (!waiting) std::this_thread::yield();
            event.Signal(WakeEvent::kMessage);
        });
        // Raised just before the wait, so the signal may land shortly before it or during it; both
        // must give the same result.
        waiting = true;
        EXPECT_EQ(event.Wait(std::chrono::hours(1), descriptor), WakeEvent::kMessage) << descriptor;
        // The thread refers to this round's event and flag, so it must end before they go out of
        // scope.
        signaller.join();
    }
    close(fds[0]);
    close(fds[1]);
}

TEST(WakeEvent, ReadableDescriptorEndsTheWait) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    WakeEvent event;
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(event.Wait(std::chrono::hours(1), fds[0]), WakeEvent::kDescriptor);
    close(fds[0]);
    close(fds[1]);
}

TEST(WakeEvent, HungUpDescriptorNoLongerEndsTheWaitButReasonsStillDo) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[1]);  // the far end is gone: the descriptor reports a hang-up on every poll from now on
    WakeEvent event;
    // If a hang-up counted as a wake reason, this would return at once with kDescriptor.
    EXPECT_EQ(event.Wait(std::chrono::milliseconds(20), fds[0]), WakeEvent::kTimedOut);
    event.Signal(WakeEvent::kRecord);
    EXPECT_EQ(event.Wait(std::chrono::hours(1), fds[0]), WakeEvent::kRecord);
    close(fds[0]);
}
