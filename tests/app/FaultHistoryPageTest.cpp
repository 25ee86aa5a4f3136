// The fault history on the monitor page: the list follows what the monitor layer records, newest first,
// each row on the accessibility bus; "Export CSV" writes what it holds and "Clear" empties it.
#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "AppTestSupport.h"
#include "app/MainWindowControls.h"
#include "app/MonitorPageCommands.h"
#include "devicedata/LanguageResources.h"
#include "layers/MonitorLayerThread.h"
#include "views/ColumnRow.h"
#include "views/FaultList.h"

namespace {

constexpr uint32_t kFaultRegister = 0x2200;

MessageRecord ReadReply(uint32_t station, uint32_t address, uint16_t value) {
    MessageRecord reply = MessageRecord::ReadRequest(station, address, 1);
    reply.byteCount = 2;
    reply.SetValue(0, value);
    return reply;
}

// The demo stations 1 and 2 monitored, the monitor page in front, and the exchange stopped: the test hands
// the layer its replies.
class FaultHistoryPage : public DemoStationsWindowFixture {
protected:
    void SetUp() override {
        DemoStationsWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        context.exchangeThread->Quit();
        context.exchangeThread->Stop();
        context.languageTexts = LoadLanguageTable(DRIVEDESK_RESOURCE_DB);
        ASSERT_EQ(window->MonitorPage().AddGroup(1), 1);
        ASSERT_EQ(window->MonitorPage().AddGroup(2), 1);
        window->ShowPage(main_window::kMonitorPageIndex);
        Settle();
        list = dynamic_cast<FaultList*>(Find("FaultHistory"));
        ASSERT_NE(list, nullptr);
        ASSERT_GE(list->VisibleRows(), 3);
    }
    MonitorLayerThread& Layer() { return *context.MonitorLayer(); }
    // A reply as the layer takes it, and the window thread's share of it (the list follows a posted call).
    void Reply(uint32_t station, uint16_t code) {
        Layer().ApplyReply(ReadReply(station, kFaultRegister, code));
    }
    bool ListShows(std::size_t count) {
        return ProcessEventsUntil([&] { return list->EntryCount() == count; });
    }
    void Click(const char* name) {
        ASSERT_NE(Find(name), nullptr) << name;
        window->GetPaintManager().SendNotify(Find(name), QStringLiteral("click"));
    }

    FaultList* list = nullptr;
};

TEST_F(FaultHistoryPage, NewestChangeIsTheTopRowWithItsDecodedText) {
    Reply(1, 0);  // a station without a fault at first: nothing to record
    Reply(1, 3);
    Reply(2, 99);
    Reply(1, 0);
    ASSERT_TRUE(ListShows(3));
    ColumnRow* top = list->RowOf(3);
    ColumnRow* second = list->RowOf(2);
    ColumnRow* third = list->RowOf(1);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_LT(top->y(), second->y());
    EXPECT_LT(second->y(), third->y());
    EXPECT_EQ(top->Cells().mid(1), (QStringList{"1", "0", "Fault cleared"}));
    EXPECT_EQ(second->Cells().mid(1), (QStringList{"2", "99", "Unknown fault code 99"}));
    EXPECT_EQ(third->Cells().mid(1), (QStringList{"1", "3", "Overcurrent at constant speed"}));
    // On the accessibility bus: described by its control name, named by its whole line.
    EXPECT_EQ(third->accessibleDescription(), QStringLiteral("FaultHistory/1"));
    EXPECT_TRUE(third->GetSpokenName().endsWith(QStringLiteral("1 3 Overcurrent at constant speed")))
        << third->GetSpokenName().toStdString();
    EXPECT_EQ(list->accessibleDescription(), QStringLiteral("FaultHistory"));
}

TEST_F(FaultHistoryPage, ExportWritesTheHistoryAsCsvAndClearEmptiesIt) {
    Reply(1, 3);
    Reply(2, 14);
    ASSERT_TRUE(ListShows(2));
    QTemporaryDir dir;
    // A name typed without an extension gets ".csv".
    window->MonitorPage().SetFileChooser([&](const QString&) { return dir.filePath(QStringLiteral("faults")); });
    Click("FaultHistoryExportCsv");
    QFile file(dir.filePath(QStringLiteral("faults.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string csv = file.readAll().toStdString();
    EXPECT_EQ(csv, FaultCsvText(Layer().Faults()->Entries()));
    EXPECT_EQ(csv.rfind("time,station,code,text\r\n", 0), 0u);
    EXPECT_NE(csv.find(",1,3,\"Overcurrent at constant speed\"\r\n"), std::string::npos);
    EXPECT_NE(csv.find(",2,14,\"External fault\"\r\n"), std::string::npos);
    // Only the file itself is left: the temporary one was renamed over it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("faults.csv")});

    Click("FaultHistoryClear");
    EXPECT_EQ(list->EntryCount(), 0u);
    EXPECT_EQ(list->RowOf(1), nullptr);
    EXPECT_EQ(Layer().Faults()->Size(), 0u);
    // A standing fault is not recorded again after the clear; its end is.
    Reply(1, 3);
    Reply(1, 0);
    ASSERT_TRUE(ListShows(1));
    EXPECT_EQ(list->RowOf(3)->Cells().at(3), QStringLiteral("Fault cleared"));
}

// Like its siblings on the page the list is a keyboard stop, and its keys scroll it.
TEST_F(FaultHistoryPage, TheListIsAKeyboardStopThatScrolls) {
    ui::Control* exportButton = Find("FaultHistoryExportCsv");
    ASSERT_NE(exportButton, nullptr);
    exportButton->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(ProcessEventsUntil([&] { return exportButton->hasFocus(); }));
    bool reached = false;
    for (int step = 0; step < 40 && !reached; ++step) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key_Tab);
        reached = ProcessEventsUntil([&] { return QApplication::focusWidget() != focused; }) && list->hasFocus();
    }
    EXPECT_TRUE(reached);
    for (uint16_t code = 1; code <= 20; ++code) Reply(1, code);
    ASSERT_TRUE(ListShows(20));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->ScrollBar()->value(), list->ScrollBar()->maximum());
    EXPECT_GT(list->ScrollBar()->value(), 0);
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->ScrollBar()->value(), 0);
}

// Once older entries leave the bounded history the list says so and how many, on screen and on the bus.
TEST_F(FaultHistoryPage, SaysWhenItDroppedOlderEntriesAndHowMany) {
    struct Case {
        const char* name;
        uint16_t changes;
        const char* notice;  // null: no notice
    };
    const std::size_t kept = FaultHistory::kCapacity;
    const Case cases[] = {{"WithinTheBound", 10, nullptr},
                          {"OverTheBound", static_cast<uint16_t>(kept + 25),
                           "25 older entries were dropped; the newest 1000 are kept"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Click("FaultHistoryClear");
        for (uint16_t code = 1; code <= c.changes; ++code) Reply(1, code);
        ASSERT_TRUE(ListShows(std::min<std::size_t>(c.changes, kept)));
        ColumnRow* notice = list->DroppedNotice();
        ASSERT_NE(notice, nullptr);
        if (c.notice == nullptr) {
            EXPECT_FALSE(notice->IsVisible());
            continue;
        }
        ASSERT_TRUE(ProcessEventsUntil([&] { return notice->IsVisible(); }));
        EXPECT_EQ(notice->Cells(), QStringList{QString::fromLatin1(c.notice)});
        EXPECT_TRUE(notice->GetSpokenName().contains(QString::fromLatin1(c.notice)))
            << notice->GetSpokenName().toStdString();
        EXPECT_EQ(notice->accessibleDescription(), QStringLiteral("FaultHistoryDropped"));
        EXPECT_EQ(list->DroppedCount(), 25u);
        // The notice takes a row of its own below the entries.
        ColumnRow* newest = list->RowOf(Layer().Faults()->Entries().back().sequence);
        ASSERT_NE(newest, nullptr);
        EXPECT_LT(newest->y(), notice->y());
    }
}

}  // namespace
