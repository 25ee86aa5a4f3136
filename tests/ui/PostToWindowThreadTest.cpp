/*
 * Checks that closures posted to the paint manager from a worker thread run later on the window's
 * thread, in posting order, and look their control up by name when they run. The worker is joined
 * before events are processed, so every closure is already queued when the first one runs.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <QWidget>
#include <atomic>
#include <thread>

#include "TestApplication.h"
#include "ui/Label.h"
#include "ui/PaintManager.h"
#include "ui/VerticalLayout.h"

namespace {

TEST(PostToWindowThread, WorkerClosureReachesTheControlOnTheWindowThread) {
    TestApplication();
    QWidget host;
    ui::PaintManager manager;
    manager.Init(&host);
    auto* root = new ui::VerticalLayout;
    auto* progress = new ui::Label;
    progress->SetName("ParamSettingProgress");
    root->Add(progress);
    manager.AttachDialog(root);

    std::atomic<bool> ranOnWindowThread{false};
    std::atomic<int> runs{0};
    QThread* windowThread = QThread::currentThread();
    std::thread worker([&] {
        for (int i = 1; i <= 20; ++i) {
            // The counter is captured by value because the loop moves on before the closure runs;
            // the rest are locals of the test, which waits for all 20 runs before they go.
            manager.Post([&, i] {
                ranOnWindowThread = QThread::currentThread() == windowThread;
                if (auto* label = manager.FindControl("ParamSettingProgress"))
                    label->SetText(QString::number(i));
                ++runs;
            });
        }
    });
    worker.join();
    ASSERT_TRUE(ProcessEventsUntil([&] { return runs == 20; }));
    EXPECT_TRUE(ranOnWindowThread);
    EXPECT_EQ(progress->GetText(), "20");  // posted closures run in order
}

TEST(PostToWindowThread, ClosureFindsNothingOnceTheControlIsGone) {
    TestApplication();
    QWidget host;
    ui::PaintManager manager;
    manager.Init(&host);
    auto* root = new ui::VerticalLayout;
    root->SetDelayedDestroy(false);
    auto* row = new ui::Label;
    row->SetName("row");
    root->Add(row);
    manager.AttachDialog(root);

    // Starts as true, so a false at the end can only have been written by the closure.
    std::atomic<bool> found{true};
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        manager.Post([&] {
            found = manager.FindControl("row") != nullptr;
            ran = true;
        });
    });
    worker.join();
    root->Remove(row);  // the window removes the row before the closure runs
    ASSERT_TRUE(ProcessEventsUntil([&] { return ran.load(); }));
    EXPECT_FALSE(found);
}

}  // namespace
