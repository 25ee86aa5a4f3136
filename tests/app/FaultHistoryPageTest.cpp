// The fault history on the monitor page: the list follows what the monitor layer records, newest first,
// each row on the accessibility bus; "Export CSV" writes what it holds and "Clear" empties it.
#include <QDir>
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

}  // namespace
