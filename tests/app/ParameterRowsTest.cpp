/*
 * Runs the parameter layer against real list rows in a bare window, with no exchange thread and no
 * drive. Send hands the layer an operation built from the rows, its requests stay on the queue for
 * the test to take, and Deliver puts replies in its inbox. Apart from one pause test the layer's
 * own thread is not started, so replies are handled when the test calls RunCycle, mostly through
 * Drain. What the layer reports is posted to the window and reaches rows, progress bar and buttons
 * at the next Settle, so checks on them have to come after it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ParameterDevice.h"
#include "TestApplication.h"
#include "app/ParameterCommands.h"
#include "app/WindowParameterSink.h"
#include "comm/LinkStack.h"
#include "devicedata/LanguageTable.h"
#include "devicedata/StationList.h"
#include "layers/ParameterLayerThread.h"
#include "protocol/DriveCodes.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/DialogBuilder.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/PaintManager.h"
#include "ui/Progress.h"
#include "views/ListOption.h"
#include "views/ParameterArea.h"

namespace {

using test_support::FillSmallInverter;

// The control names are what counts here: rows, progress bar and buttons are found by name, so
// they must match those of the main window's skin.
const char* const kAreaSkin = R"(<Window size="1300,600"><VerticalLayout>
  <HorizontalLayout height="30">
    <Button name="ReadAllParam" /><Button name="ReadSelectedParam" /><Button name="WriteSelectedParam" />
    <Button name="WriteAllParam" /><Button name="ParamCopyButton" />
    <CheckBox name="SelectAllParameter" width="16" /><Progress name="ParamSettingProgress" />
  </HorizontalLayout>
  <List name="ParameterList"><ListHeader height="30">
    <ListHeaderItem width="30" /><ListHeaderItem width="70" /><ListHeaderItem width="100" />
    <ListHeaderItem width="190" /><ListHeaderItem width="80" /><ListHeaderItem width="80" />
    <ListHeaderItem width="80" /><ListHeaderItem width="60" /><ListHeaderItem width="60" />
    <ListHeaderItem width="60" /><ListHeaderItem width="60" /></ListHeader></List>
</VerticalLayout></Window>)";

// Builds the reply from a matching read request, so station and address are in place. One register
// takes 2 bytes; any other byte count makes an answer that fits none of the single reads.
MessageRecord ReadReply(uint32_t station, uint32_t address, uint16_t value, uint8_t byteCount = 2) {
    MessageRecord reply = MessageRecord::ReadRequest(station, address, 1);
    reply.byteCount = byteCount;
    reply.SetValue(0, value);
    return reply;
}

// A refusal carries no register data: the byte count is 0 and the first data byte holds the
// drive's error code.
MessageRecord Refusal(uint32_t function, uint32_t station, uint32_t address, uint8_t code) {
    MessageRecord reply = MessageRecord::ReadRequest(station, address, 1);
    reply.function = function;
    reply.byteCount = 0;
    reply.data[0] = code;
    return reply;
}

class ParameterRows : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        comm.requestQueue = std::make_unique<RecordQueue>(CommParts::kRequestQueueCapacity);
        // Short times keep the wait for a silent drive small; together with the one resend they
        // give the 600 ms watchdog checked in the last test.
        comm.timing.communicationTimeout = 50;
        comm.timing.resendCount = 1;
        // The replies below answer one code each; block reads have tests of their own.
        comm.timing.oneRequestPerCode = true;
        FillSmallInverter(stations.Append(std::make_unique<StationEntry>())->Data(), 1);
        stations.At(0)->SetStation(1);
        // The second station has the same codes at the same addresses, so a reply for station 2
        // would land in a row of station 1 if the address alone decided.
        FillSmallInverter(stations.Append(std::make_unique<StationEntry>())->Data(), 2);
        stations.At(1)->SetStation(2);

        ui::DialogBuilder builder;
        manager.AttachDialog(builder.Create(QString::fromLatin1(kAreaSkin), {}, nullptr, &manager));
        list = parameter_area::FindList(manager);
        ASSERT_NE(list, nullptr);
        // The list's register address holds the number of the station shown. Send passes it on as
        // the station of each request.
        list->SetRegisterAddr(1);
        const DeviceData& device = stations.At(0)->Data();
        for (const auto& record : device.parameters) {
            auto* row = new ListOption;
            row->SetRegisterAddr(static_cast<uint32_t>(record->registerAddress));
            row->SetFixedHeight(ListOption::kRowHeight);
            list->Add(row);
            row->BuildRow(device, *record, texts);
        }
        // The first hook tells the sink which operation is current, so that reports of an earlier
        // one can be dropped. It looks at the layer only when called and has to allow for null,
        // since the sink is built before the layer pointer is set.
        WindowParameterSink::Hooks hooks{
            [this]() -> uint64_t { return layer ? layer->CurrentOperation() : 0; }, nullptr,
            [this](int unanswered, int total) { reports.emplace_back(unanswered, total); },
            [this](int rows, int total) { notWrittenReports.emplace_back(rows, total); }};
        layer = std::make_unique<ParameterLayerThread>(ParameterLayerThread::Collaborators{
            comm.Parts(), stations, std::make_unique<WindowParameterSink>(manager, std::move(hooks))});
    }

    void TearDown() override {
        // The layer goes first, because its sink works on the manager's controls and the layer
        // itself uses the stations. The window tree is deleted by hand after that.
        layer.reset();
        delete manager.GetRoot();
    }

    // Gives null for a code that is not listed; the callers use the result unchecked, so they must
    // name codes of the small inverter.
    ListOption* Row(const char* functionCode) {
        ListOption* found = nullptr;
        parameter_area::ForEachRow(*list, [&](ListOption& row, int) {
            if (row.FunctionCode() == QLatin1String(functionCode)) found = &row;
        });
        return found;
    }

    int RowIndex(const char* functionCode) { return list->GetItemIndex(Row(functionCode)); }

    // What the window's commands hand the layer: the one row at the index, or the ticked rows.
    void Send(uint32_t type, int32_t* index = nullptr) {
        const bool write =
            type == ParameterLayerThread::kWriteRow || type == ParameterLayerThread::kWriteSelected;
        ParameterOperation operation;
        if (index != nullptr) {
            operation.write = write;
            // An item that is not a row leaves the operation without rows.
            if (auto* row = dynamic_cast<ListOption*>(list->GetItemAt(*index))) {
                operation.rows.push_back(RowRequest(*row, list->GetRegisterAddr(), write));
            }
        } else {
            operation = RowsOperation(*list, write, [](ListOption& row) { return row.IsTicked(); });
        }
        ThreadMessage message;
        message.type = type;
        // Points at a local, so the layer has to take what it needs from the operation before
        // OnMessage returns.
        message.record = &operation;
        message.length = sizeof(operation);
        layer->OnMessage(0, &message);
    }

    int Progress() { return parameter_area::FindProgress(manager)->GetValue(); }

    // The message needs a pointer to a record that can be changed, hence the copy. The reply only
    // goes into the inbox here; no row changes until a cycle has run.
    void Deliver(const MessageRecord& reply) {
        MessageRecord copy = reply;
        ThreadMessage message{&copy, sizeof(copy), ThreadMessage::kDeliver};
        layer->OnMessage(0, &message);
    }

    // What the main window does before it sends a group operation.
    void StartOperation(uint32_t type, int rows) {
        auto* bar = dynamic_cast<ui::Progress*>(manager.FindControl(parameter_area::kProgress));
        bar->SetValue(0);
        bar->SetMaxValue(rows);
        Send(type);
        // Disabling after Send is no race: the layer's reports are posted, so even an operation
        // that ends within Send gives the buttons back only at the next Settle.
        parameter_area::SetOperationButtonsEnabled(manager, false);
    }

    // Lets the worker handle every reply delivered so far and the window run what it posted.
    void Drain() {
        while (layer->Inbox().HasData()) layer->RunCycle();
        Settle();
    }

    std::vector<MessageRecord> QueuedRequests() {
        std::vector<MessageRecord> requests;
        MessageRecord request;
        while (comm.requestQueue->Get(request)) requests.push_back(request);
        return requests;
    }

    // One button stands for the whole group, which is enabled and disabled together.
    bool ButtonsEnabled() { return manager.FindControl(QStringLiteral("ReadAllParam"))->IsEnabled(); }

    LinkStack comm;
    StationList stations;
    LanguageTable texts = test_support::ValueCellTexts();
    ui::PaintManager manager;
    ui::List* list = nullptr;
    std::vector<std::pair<int, int>> reports;
    std::vector<std::pair<int, int>> notWrittenReports;
    // Declared last, so it would also be destroyed before the members it refers to.
    std::unique_ptr<ParameterLayerThread> layer;
};

TEST_F(ParameterRows, ReadSelectedQueuesOneReadPerTickedRowAfterDiscardingWhatWaited) {
    comm.requestQueue->Put(MessageRecord::ReadRequest(9, 0x999, 1));
    Send(ParameterLayerThread::kReadSelected);
    EXPECT_TRUE(QueuedRequests().empty());  // nothing ticked: the stale request is gone all the same

    Row("F00.01")->SetTicked(true);
    Row("F01.03")->SetTicked(true);
    Send(ParameterLayerThread::kReadSelected);
    const std::vector<MessageRecord> requests = QueuedRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].station, 1u);
    EXPECT_EQ(requests[0].function, 3u);
    EXPECT_EQ(requests[0].Address(), 1u);
    EXPECT_EQ(requests[0].count, 1);
    EXPECT_EQ(requests[0].byteCount, 0);
    // F01.03 has the register address 0x103, which splits into high byte 1 and low byte 3.
    EXPECT_EQ(requests[1].addressHigh, 0x01u);
    EXPECT_EQ(requests[1].addressLow, 0x03u);
    // Taking requests off the queue does not answer them: the layer still waits for both.
    EXPECT_EQ(layer->Outstanding().Count(), 2u);
}

TEST_F(ParameterRows, WriteRowSendsTheCellValueLowByteFirst) {
    dynamic_cast<ui::Edit*>(Row("F01.02")->ValueCell())->SetText("300");
    int32_t index = RowIndex("F01.02");
    Send(ParameterLayerThread::kWriteRow, &index);
    dynamic_cast<ui::ComboBox*>(Row("F00.00")->ValueCell())->SelectItem(2);
    index = RowIndex("F00.00");
    Send(ParameterLayerThread::kWriteRow, &index);

    const std::vector<MessageRecord> requests = QueuedRequests();
    ASSERT_EQ(requests.size(), 1u);  // the second write discarded the first, as a new operation does
    EXPECT_EQ(requests[0].function, 6u);
    EXPECT_EQ(requests[0].Address(), 0u);
    EXPECT_EQ(requests[0].data[0], 2);

    index = RowIndex("F01.02");
    Send(ParameterLayerThread::kWriteRow, &index);
    const std::vector<MessageRecord> write = QueuedRequests();
    ASSERT_EQ(write.size(), 1u);
    EXPECT_EQ(write[0].station, 1u);
    EXPECT_EQ(write[0].byteCount, 2);
    EXPECT_EQ(write[0].count, 1);
    // 300 is 0x12C, so the low byte 0x2C comes first and the high byte 0x01 second.
    EXPECT_EQ(write[0].data[0], 0x2C);
    EXPECT_EQ(write[0].data[1], 0x01);
}

TEST_F(ParameterRows, WritesThatWouldSendZeroAreMarkedAndCountedInsteadOfSent) {
    struct Case {
        const char* name;
        const char* code;
        const char* text;
        const char* format;
    };
    // Three ways for a cell to hold no usable number: no text, an error message left in the box,
    // and a format the conversion does not know.
    const Case cases[] = {{"Empty", "F01.02", "", "1"},
                          {"Message", "F01.02", "Value too large!", "1"},
                          {"ForeignFormat", "F01.03", "0012", "Q"}};
    std::size_t said = 0;
    for (const Case& c : cases) {
        ListOption* row = Row(c.code);
        row->SetFormatCode(c.format);
        // Clears the mark of the case before, which used the same row, so that the red seen below
        // belongs to this pass.
        row->SetBkColor(0u);
        dynamic_cast<ui::Edit*>(row->ValueCell())->SetText(QString::fromLatin1(c.text));
        row->SetTicked(true);
        StartOperation(ParameterLayerThread::kWriteSelected, 1);
        Settle();
        EXPECT_TRUE(QueuedRequests().empty()) << c.name;
        EXPECT_EQ(row->GetBkColor().rgba(), ListOption::kRefusedColor) << c.name;
        // A row that is not sent still counts as done; otherwise the bar would stay short and the
        // operation would not end.
        EXPECT_EQ(Progress(), 1) << c.name;
        EXPECT_TRUE(ButtonsEnabled()) << c.name;
        EXPECT_FALSE(row->NotWrittenReason().isEmpty()) << c.name;
        ASSERT_EQ(notWrittenReports.size(), ++said) << c.name;
        // One row not written out of one. This also relies on the previous operation having
        // unticked its row: with F01.02 still ticked, the third case would report two.
        EXPECT_EQ(notWrittenReports.back(), std::make_pair(1, 1)) << c.name;
    }
}

// Right after a station is loaded no cell holds a value: a write of every row sends nothing, marks
// every row with its reason and says so once, and the buttons come back.
TEST_F(ParameterRows, WriteAllBeforeAnyReadSendsNothing) {
    int rows = 0;
    parameter_area::ForEachRow(*list, [&](ListOption& row, int) {
        row.SetTicked(true);
        ++rows;
    });
    StartOperation(ParameterLayerThread::kWriteSelected, rows);
    Settle();
    EXPECT_TRUE(QueuedRequests().empty());
    EXPECT_EQ(layer->Outstanding().Count(), 0u);
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_EQ(Progress(), rows);
    ASSERT_EQ(notWrittenReports.size(), 1u);
    // The pair is rows not written and rows in total, reported once for the whole operation and
    // not once per row.
    EXPECT_EQ(notWrittenReports[0], std::make_pair(rows, rows));
    parameter_area::ForEachRow(*list, [&](ListOption& row, int) {
        EXPECT_EQ(row.NotWrittenReason(), "Not written: no value.") << row.FunctionCode().toStdString();
        EXPECT_EQ(row.GetBkColor().rgba(), ListOption::kRefusedColor);
    });
    EXPECT_EQ(dynamic_cast<ui::ComboBox*>(Row("F00.00")->ValueCell())->GetCurSel(), -1);

    // A read answer gives the row a value and takes the mark away.
    Deliver(ReadReply(1, 0x102, 12));
    Drain();
    EXPECT_TRUE(Row("F01.02")->NotWrittenReason().isEmpty());
    EXPECT_EQ(Row("F01.02")->ValueCell()->GetText(), "12");
}

// Only the whole of a typed text, valid in the code's format and within its limits, is written; the
// box shows the tidied value or why nothing was sent.
TEST_F(ParameterRows, TypedTextIsWrittenOnlyWhenItIsAWholeValidValue) {
    struct Case {
        const char* name;
        const char* code;
        const char* typed;
        int32_t sent;  // -1: nothing
        const char* shown;
    };
    // F00.01 has one decimal, so 12.37 is rounded to the raw value 124 and shown as 12.4. F01.03
    // is hexadecimal: 01a2 is sent as 0x1A2 and shown in capitals.
    const Case cases[] = {
        {"Letters", "F00.01", "abc", -1, "Input Error!"},
        {"NumberThenLetters", "F01.02", "12abc", -1, "Input Error!"},
        {"DecimalComma", "F00.01", "1,5", -1, "Input Error!"},
        {"AboveMaximum", "F01.02", "600", -1, "Value too large!"},
        {"Valid", "F00.01", "12.37", 124, "12.4"},
        {"ValidHex", "F01.03", "01a2", 0x1A2, "01A2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that a count of 1 means this case was reported.
        notWrittenReports.clear();
        ListOption* row = Row(c.code);
        row->SetEditText(QString::fromLatin1(c.typed));
        int32_t index = RowIndex(c.code);
        auto* bar = dynamic_cast<ui::Progress*>(manager.FindControl(parameter_area::kProgress));
        // A single-row write does not go through StartOperation, so the bar is prepared here.
        bar->SetMaxValue(1);
        bar->SetValue(0);
        Send(ParameterLayerThread::kWriteRow, &index);
        Settle();
        const std::vector<MessageRecord> requests = QueuedRequests();
        EXPECT_EQ(row->ValueCell()->GetText(), c.shown);
        if (c.sent < 0) {
            EXPECT_TRUE(requests.empty());
            EXPECT_EQ(notWrittenReports.size(), 1u);
            EXPECT_EQ(row->NotWrittenReason(), QStringLiteral("Not written: ") + c.shown);
        } else {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].Value(0), c.sent);
            EXPECT_TRUE(notWrittenReports.empty());
        }
    }
}

// A read value that is none of a select list's entries shows as that value, marked, and a write
// sends it back as it is, never entry 0.
TEST_F(ParameterRows, ReadValueOutsideTheSelectListIsShownAndWrittenBackAsItIs) {
    Row("F00.00")->SetTicked(true);
    StartOperation(ParameterLayerThread::kReadSelected, 1);
    Deliver(ReadReply(1, 0, 6));
    Drain();
    ASSERT_TRUE(ButtonsEnabled());
    auto* combo = dynamic_cast<ui::ComboBox*>(Row("F00.00")->ValueCell());
    EXPECT_EQ(combo->GetText(), "6 (not in list)");

    int32_t index = RowIndex("F00.00");
    Send(ParameterLayerThread::kWriteRow, &index);
    std::vector<MessageRecord> requests = QueuedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Value(0), 6);

    // Picking an entry must replace the value kept from the drive, so the next write sends 1 and
    // not 6.
    combo->SelectItem(1);  // the user picks an entry
    Send(ParameterLayerThread::kWriteRow, &index);
    requests = QueuedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Value(0), 1);
}

TEST_F(ParameterRows, RepliesUpdateRowsOfTheShownStationOnly) {
    ListOption* f0102 = Row("F01.02");
    ListOption* f0001 = Row("F00.01");
    ListOption* f0000 = Row("F00.00");
    for (ListOption* row : {f0102, f0001, f0000}) row->SetTicked(true);
    StartOperation(ParameterLayerThread::kReadSelected, 3);

    Deliver(ReadReply(1, 0x102, 321));
    Deliver(ReadReply(2, 1, 77));      // another station's poll: no row change, no count
    Deliver(ReadReply(1, 1, 999, 4));  // byte count 4 answers no request: the row is left alone, not counted
    Deliver(Refusal(FunctionCode::kReadException, 1, 0, 2));  // refused: red, counted
    Deliver(ReadReply(1, 0x500, 5));                          // not listed, no station record: nothing
    Drain();

    EXPECT_EQ(f0102->GetRegister(), 321);
    EXPECT_EQ(f0102->ValueCell()->GetText(), "321");
    EXPECT_EQ(f0001->GetRegister(), 0);
    // Someone else's block read is no value of the row: the cell still holds none, so a write sends nothing.
    EXPECT_TRUE(f0001->HoldsNoValue());
    EXPECT_EQ(f0001->ValueCell()->GetText(), "");
    EXPECT_EQ(f0000->GetBkColor().rgba(), ListOption::kRefusedColor);
    // A reply for a station that is not shown still updates that station's record; only the rows
    // and the progress leave it out.
    EXPECT_EQ(stations.At(1)->Data().FindParameter(1)->lastValue.load(), 77);
    EXPECT_EQ(stations.At(0)->Data().FindParameter(0x102)->lastValue.load(), 321);
    // Two of the three requested rows are settled, F01.02 by its value and F00.00 by the refusal.
    // The operation stays open for F00.01.
    EXPECT_EQ(Progress(), 2);
    EXPECT_FALSE(ButtonsEnabled());

    Deliver(ReadReply(1, 1, 7));  // the answer F00.01 waited for ends the operation
    Drain();
    EXPECT_EQ(f0001->GetRegister(), 7);
    EXPECT_EQ(Progress(), 3);
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_FALSE(f0102->IsTicked());
    EXPECT_TRUE(f0102->Child(ListOption::kReadButton)->IsEnabled());

    // The next good answer clears the red mark; a combo value beyond the entries shows as itself.
    auto* combo = dynamic_cast<ui::ComboBox*>(f0000->ValueCell());
    combo->SelectItem(1);
    Deliver(ReadReply(1, 0, 5));
    Drain();
    // Either an invalid colour or a fully transparent one counts as no mark.
    EXPECT_FALSE(f0000->GetBkColor().isValid() && f0000->GetBkColor().alpha() != 0);
    EXPECT_EQ(combo->GetText(), "5 (not in list)");
    EXPECT_EQ(f0000->CurrentValue(), 5);
    EXPECT_EQ(Progress(), 3);  // an answer nobody asked for counts nothing
}

TEST_F(ParameterRows, PausedLayerLeavesRepliesInTheInboxUntilResumed) {
    Send(ParameterLayerThread::kPause);
    Deliver(ReadReply(1, 0x102, 42));
    // The cycle acknowledges the pause and leaves the reply where it is, so nothing is lost while
    // the layer stands still.
    layer->RunCycle();
    EXPECT_TRUE(layer->IsPausedAck());
    EXPECT_TRUE(layer->Inbox().HasData());
    Send(ParameterLayerThread::kResume);
    // Resuming takes the acknowledgement back at once, without waiting for a cycle.
    EXPECT_FALSE(layer->IsPausedAck());
    Drain();
    EXPECT_EQ(Row("F01.02")->GetRegister(), 42);
}

TEST_F(ParameterRows, PauseIsNotAwaitedOutsideParameterModes) {
    // Here the layer runs on its own thread, since PauseAndWait needs a worker that can
    // acknowledge.
    layer->Start();
    comm.modeWord.Set(CommParts::kModeSampling);
    // In sampling mode the call reports success without an acknowledgement, as the next check
    // shows. In normal mode further down it returns once the worker has acknowledged.
    EXPECT_TRUE(layer->PauseAndWait(10000));
    EXPECT_FALSE(layer->IsPausedAck());
    layer->Resume();
    comm.modeWord.Set(CommParts::kModeNormal);
    EXPECT_TRUE(layer->PauseAndWait());
    EXPECT_TRUE(layer->IsPausedAck());
    layer->Resume();
}

// What the layer reported about an operation the user has replaced reaches the window too late to count:
// the new operation keeps its buttons and progress, and nothing is said about the old one.
TEST_F(ParameterRows, ReportsOfAReplacedOperationLeaveTheNewOneAlone) {
    Row("F01.02")->SetTicked(true);
    StartOperation(ParameterLayerThread::kWriteSelected, 1);  // no value: ends at once, posted
    Row("F01.02")->SetTicked(false);
    Row("F00.01")->SetTicked(true);
    // Started before any Settle, so the end of the first operation is still waiting in the event
    // queue when the second becomes current.
    StartOperation(ParameterLayerThread::kReadSelected, 1);
    Settle();
    EXPECT_FALSE(ButtonsEnabled());
    // Had the old report been taken, the bar would show 1 and the buttons would be enabled while
    // F00.01 is still unanswered.
    EXPECT_EQ(Progress(), 0);
    EXPECT_TRUE(notWrittenReports.empty());

    Deliver(ReadReply(1, 1, 7));
    Drain();
    EXPECT_EQ(Progress(), 1);
    EXPECT_TRUE(ButtonsEnabled());
}

TEST_F(ParameterRows, SilentDriveEndsTheOperationWithUnansweredRowsMarked) {
    for (const char* code : {"F00.01", "F01.02", "F01.03"}) Row(code)->SetTicked(true);
    StartOperation(ParameterLayerThread::kReadSelected, 3);
    Deliver(ReadReply(1, 0x102, 10));
    Drain();
    ASSERT_FALSE(ButtonsEnabled());

    // The watchdog is 50 ms x (1 + 1) + 500 ms after the last answer.
    EXPECT_EQ(layer->WatchdogTime(), std::chrono::milliseconds(600));
    // No worker thread is running, so each poll runs one cycle itself; that is where the layer
    // notices that its watchdog time has passed.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            layer->RunCycle();
            return ButtonsEnabled();
        },
        5000));
    EXPECT_EQ(Row("F00.01")->GetBkColor().rgba(), ListOption::kUnansweredColor);
    EXPECT_EQ(Row("F01.03")->GetBkColor().rgba(), ListOption::kUnansweredColor);
    EXPECT_NE(Row("F01.02")->GetBkColor().rgba(), ListOption::kUnansweredColor);
    ASSERT_EQ(reports.size(), 1u);
    // Two of the three rows stayed without an answer; F01.02 got its value before the drive fell
    // silent and is left unmarked.
    EXPECT_EQ(reports[0], std::make_pair(2, 3));
    EXPECT_TRUE(Row("F00.01")->Child(ListOption::kCheckBox)->IsEnabled());
}

}  // namespace
