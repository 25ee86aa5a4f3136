/*
 * Drives the main window's parameter list by sending control notifications, then checks rows,
 * queued requests, progress bar, message boxes and parameter files. The fixture loads station 1
 * and keeps a pointer to the list control. Tests that read requests first stop the exchange
 * thread, then either leave requests unanswered or hand replies to the running parameter layer,
 * whose results reach the rows as events are processed. Modal dialogs are worked from a polling
 * timer started before the click that opens them. A derived fixture adds export and import helpers
 * that share one temporary folder.
 */
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <optional>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "AppTestSupport.h"
#include "app/BusMenus.h"
#include "app/ParameterCommands.h"
#include "comm/ExChangeThread.h"
#include "devicedata/DataBaseFolder.h"
#include "devicedata/DeviceDataLoader.h"
#include "devicedata/LanguageResources.h"
#include "devicedata/ValueFormat.h"
#include "dialogs/ParamCopyWnd.h"
#include "files/ParametersFile.h"
#include "layers/ParameterLayerThread.h"
#include "protocol/DriveCodes.h"
#include "ui/CheckBox.h"
#include "ui/ComboBox.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/Progress.h"
#include "ui/TreeNode.h"
#include "ui/TreeView.h"
#include "views/ListOption.h"
#include "views/ParameterArea.h"
#include "views/ParameterInputItem.h"
#include "views/StationIcon.h"

namespace {

// The demo stations' main window with station 1 shown in the parameter area; replies are handed to the
// running parameter layer as the exchange thread would.
class ParameterArea : public DemoStationsWindowFixture {
protected:
    void SetUp() override {
        DemoStationsWindowFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the next line would run with a window or context that was never set up.
        if (HasFatalFailure()) return;
        window->ParameterArea().LoadStationParameters(*context.stationList.Find(1));
        list = parameter_area::FindList(window->GetPaintManager());
        ASSERT_NE(list, nullptr);
        Settle();
    }

    // Dereferences the context's layer pointer without a check, so call it only while the
    // parameter layer exists.
    ParameterLayerThread& Layer() { return *context.ParameterLayer(); }

    // The cast gives null when the item is not a ListOption. Callers dereference the result
    // directly, so pass only indexes of parameter rows.
    ListOption* Row(int index) { return dynamic_cast<ListOption*>(list->GetItemAt(index)); }

    // Builds the reply as a copy of the request, so station, address and function match what the
    // layer is waiting for, and puts the value in the first register.
    void Answer(const MessageRecord& request, uint16_t value) {
        MessageRecord reply = request;
        // A read reply carries one 16-bit register, which is two bytes. Any other function keeps
        // the byte count of its request.
        if (reply.function == FunctionCode::kReadRegisters) reply.byteCount = 2;
        reply.SetValue(0, value);
        ThreadMessage message{&reply, sizeof(reply), ThreadMessage::kDeliver};
        Layer().OnMessage(0, &message);
    }

    // Stops the exchange thread so that requests stay on the request queue for the test to read.
    void HoldRequests() {
        // Call this before the click that creates requests. With the thread still running, it
        // could take them from the queue before the test does.
        context.exchangeThread->Quit();
        context.exchangeThread->Stop();
    }

    // Empties the queue and keeps its order. A second call returns only requests queued since the
    // first, which is how tests show that a later step sent nothing.
    std::vector<MessageRecord> TakeRequests() {
        std::vector<MessageRecord> requests;
        MessageRecord request;
        while (context.requestQueue->Get(request)) requests.push_back(request);
        return requests;
    }

    // A click on a main-window control, whether or not its page is shown.
    void Click(const char* name) {
        // The assertion ends only this helper when the name is unknown. The test goes on, with the
        // failure recorded under the control's name.
        ui::Control* control = Find(name);
        ASSERT_NE(control, nullptr) << name;
        window->GetPaintManager().SendNotify(control, QStringLiteral("click"));
    }

    // Opens the copy dialog and runs work in it once it shows; the dialog is modal, so this returns
    // when work has closed it.
    void InCopyDialog(const std::function<void(ui::PaintManager&)>& work) {
        // The timer has no parent and deletes itself once the dialog is found. It must be running
        // before the click, because the click does not return until the dialog closes; work
        // therefore has to close the dialog itself.
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, work] {
            ui::WindowBase* dialog = FindOpenWindow(QStringLiteral("ParamCopyWnd"));
            if (dialog == nullptr) return;
            // Stopped before work runs, since work can open a message box whose event loop would
            // fire the timer again and run work twice. deleteLater puts off the deletion until
            // this handler has returned.
            poll->stop();
            poll->deleteLater();
            work(dialog->GetPaintManager());
        });
        poll->start();
        Click("ParamCopyButton");
    }

    // Every row shows the drive's answer raw(record) of its code, as the window's side of the layer
    // shows an answer.
    void AnswerEveryRow(const std::function<int32_t(const ParameterRecord&)>& raw) {
        // Sets the rows directly, without requests or the layer. The lookup result is
        // dereferenced, so every row's register address must belong to a parameter of station 1.
        const DeviceData& device = context.stationList.Find(1)->Data();
        parameter_area::ForEachRow(*list, [&](ListOption& row, int) {
            const int32_t value = raw(*device.FindParameter(static_cast<int32_t>(row.GetRegisterAddr())));
            row.SetRegister(value);
            row.ShowAnswer(value);
        });
    }

    // Points to the window's own list control and is not owned here. Tests go on using it after
    // its rows are removed or loaded again; row pointers do not have that guarantee.
    ui::List* list = nullptr;
};

// The expected row count is the number of parameters that belong to a group, and the tree must
// show one root node for each group.
TEST_F(ParameterArea, LoadingAStationListsEveryFunctionCodeAndItsGroups) {
    const DeviceData& device = context.stationList.Find(1)->Data();
    EXPECT_EQ(list->GetCount(), static_cast<int>(device.GroupedParameterCount()));
    // On the list and on the area around it, the register address holds the station number, not a
    // drive register: 1 here, 2 after the device menu loads station 2.
    EXPECT_EQ(list->GetRegisterAddr(), 1u);
    EXPECT_EQ(Find("paramterArea")->GetRegisterAddr(), 1u);
    EXPECT_EQ(Find("paramterArea")->GetText(), "text 131");
    EXPECT_EQ(context.currentDeviceType, "DD300 Inverter");
    auto* tree = dynamic_cast<ui::TreeView*>(Find("ParamsettingTree"));
    EXPECT_EQ(tree->GetRootNodes().size(), device.groups.Count());
    EXPECT_EQ(Row(0)->ValueCell()->GetName(), "ParameterList/1/F00.00");
}

TEST_F(ParameterArea, DeviceMenuLoadsTheSelectedStationAndClearsSelectAll) {
    // Ticked beforehand, so that finding it unticked after the load proves the load cleared it.
    dynamic_cast<ui::CheckBox*>(Find("SelectAllParameter"))->SetCheck(true, false);
    context.SelectStation(2);
    DeviceMenu menu(context, window->StationCommands(), nullptr);
    // The command goes straight to the menu object, so the test needs no popup on screen.
    menu.Receive(DeviceMenu::kLoadStationParameters);

    EXPECT_EQ(list->GetRegisterAddr(), 2u);
    EXPECT_EQ(Find("paramterArea")->GetText(), "text 132");
    EXPECT_EQ(list->GetCount(),
              static_cast<int>(context.stationList.Find(2)->Data().GroupedParameterCount()));
    EXPECT_EQ(Row(0)->FunctionCode(), "F00.00");
    EXPECT_FALSE(dynamic_cast<ui::CheckBox*>(Find("SelectAllParameter"))->GetCheck());

    // A station removed after the menu opened loads nothing.
    context.SelectStation(9);
    menu.Receive(DeviceMenu::kLoadStationParameters);
    EXPECT_EQ(list->GetRegisterAddr(), 2u);
}

TEST_F(ParameterArea, ReadAllThroughTheLayerFillsEveryRowAndEndsTheOperation) {
    HoldRequests();
    Click("ReadAllParam");
    Settle();
    auto* bar = dynamic_cast<ui::Progress*>(Find("ParamSettingProgress"));
    // The bar counts rows, so its maximum equals the row count, and one request per row is
    // expected on the queue below.
    EXPECT_EQ(bar->GetMaxValue(), list->GetCount());
    EXPECT_FALSE(Find("ReadAllParam")->IsEnabled());
    EXPECT_FALSE(Row(0)->Child(ListOption::kReadButton)->IsEnabled());
    const std::vector<MessageRecord> requests = TakeRequests();
    ASSERT_EQ(static_cast<int>(requests.size()), list->GetCount());

    // Answers arrive in batches the layer's inbox holds, as the link paces them.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // The request's address leads back to the parameter, so each answer can be that code's own
        // minimum, a value inside its limits.
        const ParameterRecord* record =
            context.stationList.Find(1)->Data().FindParameter(static_cast<int32_t>(requests[i].Address()));
        // The cast keeps the low 16 bits, as a register does: a minimum of -1 would be sent as
        // 65535.
        Answer(requests[i], static_cast<uint16_t>(record->minimum));
        // True for the last answer of each full batch: with a capacity of 4 it would wait after
        // answers 3, 7 and 11. Processing events until the inbox is empty makes room for the next
        // batch; a last, shorter batch is covered by the wait after the loop.
        if (i % ParameterLayerThread::kInboxCapacity == ParameterLayerThread::kInboxCapacity - 1) {
            ASSERT_TRUE(ProcessEventsUntil([&] { return !Layer().Inbox().HasData(); }));
        }
    }
    // The button comes back only when the operation has ended, so this waits for the last answers
    // to pass through the layer and reach the rows.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Find("ReadAllParam")->IsEnabled(); }, 10000));
    EXPECT_EQ(bar->GetValue(), list->GetCount());
    for (int i = 0; i < list->GetCount(); ++i) {
        ListOption* row = Row(i);
        EXPECT_FALSE(row->IsTicked());
        EXPECT_TRUE(row->Child(ListOption::kWriteButton)->IsEnabled());
        // Select-list cells show their value as a selection, so the text check applies to edit
        // boxes only.
        if (row->ValueCell()->GetClass() == QLatin1String("EditUI")) {
            EXPECT_FALSE(row->ValueCell()->GetText().isEmpty()) << i;
        }
    }
}

TEST_F(ParameterArea, CancelEnablesTheButtonsAndForgetsTheOperation) {
    HoldRequests();
    dynamic_cast<ui::ComboBox*>(Row(0)->ValueCell())->SelectItem(1);  // a value to write
    Row(0)->SetTicked(true);
    Click("WriteSelectedParam");
    Settle();
    // Shows that the write is really running. Without it, the enabled button after the cancel
    // would prove nothing.
    ASSERT_FALSE(Find("WriteAllParam")->IsEnabled());
    Click("ParamCancelButton");
    Settle();
    EXPECT_TRUE(Find("WriteAllParam")->IsEnabled());
    EXPECT_FALSE(Row(0)->IsTicked());
    // Cancelling must also clear the layer's record of unanswered requests, not only the window's
    // buttons.
    EXPECT_EQ(Layer().Outstanding().Count(), 0u);
    EXPECT_EQ(dynamic_cast<ui::Progress*>(Find("ParamSettingProgress"))->GetValue(), 0);
}

// Right after a station is loaded nothing has a value: Write All sends nothing, the select-list cells
// stay empty, and one message says how many rows were not written.
TEST_F(ParameterArea, WriteAllBeforeAnyReadSendsNothingAndSaysSoOnce) {
    HoldRequests();
    auto box = std::make_shared<AnsweredBox>();
    // The answer is arranged before the click, because the box may open while the click is still
    // being handled. The result is shared with the code that answers, which can run after this
    // line.
    AnswerNextMessageBox(QStringLiteral("MessageBoxOKBtn"), box);
    Click("WriteAllParam");
    // Waits for both signs of the end, the answered box and the enabled button, since the order in
    // which they come is not fixed here.
    ASSERT_TRUE(ProcessEventsUntil([&] { return box->seen && Find("ReadAllParam")->IsEnabled(); }, 10000));
    EXPECT_EQ(box->code, "28");
    EXPECT_TRUE(TakeRequests().empty());
    for (int i = 0; i < list->GetCount(); ++i) {
        if (auto* combo = dynamic_cast<ui::ComboBox*>(Row(i)->ValueCell())) {
            // A selection of -1 means that no entry is chosen. Showing the first entry instead
            // would look like a value read from the drive.
            EXPECT_EQ(combo->GetCurSel(), -1) << i;
        }
        EXPECT_FALSE(Row(i)->NotWrittenReason().isEmpty()) << i;
    }
}

// An operation with nothing to do ends at once with a message, and the buttons stay usable.
TEST_F(ParameterArea, OperationWithNothingToDoEndsAtOnceWithAMessage) {
    struct Case {
        const char* button;
        bool emptyList;
        const char* message;
    };
    // Read All and Write All have nothing to do when the list is empty. The two selected-row
    // commands need a filled list in which no row is ticked, and they give a different message.
    const Case cases[] = {{"ReadAllParam", true, "29"},
                          {"WriteAllParam", true, "29"},
                          {"ReadSelectedParam", false, "30"},
                          {"WriteSelectedParam", false, "30"}};
    HoldRequests();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        if (c.emptyList) {
            list->RemoveAll();
        } else if (list->GetCount() == 0) {
            // The first two cases leave the list empty, so the third loads the station again and
            // gets fresh, unticked rows. The fourth finds those rows still there and skips the
            // load.
            window->ParameterArea().LoadStationParameters(*context.stationList.Find(1));
        }
        auto box = std::make_shared<AnsweredBox>();
        AnswerNextMessageBox(QStringLiteral("MessageBoxOKBtn"), box);
        Click(c.button);
        ASSERT_TRUE(ProcessEventsUntil([&] { return box->seen; }, 10000));
        EXPECT_EQ(box->code, c.message);
        for (const char* name : parameter_area::kOperationButtons) {
            EXPECT_TRUE(Find(name)->IsEnabled()) << name;
        }
        EXPECT_TRUE(TakeRequests().empty());
    }
}

// A typed text is written only when all of it is a valid value within the code's limits.
TEST_F(ParameterArea, RowWriteOfAnInvalidTextSendsNothingAndTheBoxSaysWhy) {
    HoldRequests();
    ListOption* row = nullptr;
    // Stops at the first edit box with two decimals. The format matters, because the raw value
    // expected at the end of the test depends on it.
    for (int i = 0; i < list->GetCount() && row == nullptr; ++i) {
        if (Row(i)->ValueCell()->GetClass() == QLatin1String("EditUI") && Row(i)->GetFormatCode() == "0.01")
            row = Row(i);
    }
    ASSERT_NE(row, nullptr);
    auto* edit = dynamic_cast<ui::Edit*>(row->ValueCell());
    // No number at all, a number followed by letters, and a comma in place of the decimal point.
    // The second would pass if only the leading digits were parsed.
    for (const char* typed : {"abc", "12abc", "1,5"}) {
        SCOPED_TRACE(typed);
        edit->SetText(QString::fromLatin1(typed));
        auto box = std::make_shared<AnsweredBox>();
        AnswerNextMessageBox(QStringLiteral("MessageBoxOKBtn"), box);
        window->GetPaintManager().SendNotify(row->Child(ListOption::kWriteButton), QStringLiteral("click"));
        ASSERT_TRUE(ProcessEventsUntil([&] { return box->seen; }, 10000));
        EXPECT_EQ(box->code, "28");
        // The refusal replaces the typed text in the box, so each pass has to set its own text
        // again.
        EXPECT_EQ(edit->GetText(), "Input Error!");
        EXPECT_TRUE(TakeRequests().empty());
    }
    edit->SetText(QStringLiteral("12.5"));
    window->GetPaintManager().SendNotify(row->Child(ListOption::kWriteButton), QStringLiteral("click"));
    // The row's write puts its request on the queue while the click is handled, so it can be read
    // here without waiting for events.
    const std::vector<MessageRecord> requests = TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    // With the format 0.01 the raw value is the typed number times 100: 12.5 becomes 1250. The box
    // is then rewritten in the code's form as 12.50.
    EXPECT_EQ(requests[0].Value(0), 1250);
    EXPECT_EQ(edit->GetText(), "12.50");
    Click("ParamCancelButton");  // the held request will get no answer
}

TEST_F(ParameterArea, LeavingAValueBoxChecksItsText) {
    ListOption* row = nullptr;
    for (int i = 0; i < list->GetCount() && row == nullptr; ++i) {
        if (Row(i)->ValueCell()->GetClass() == QLatin1String("EditUI")) row = Row(i);
    }
    ASSERT_NE(row, nullptr);
    auto* edit = dynamic_cast<ui::Edit*>(row->ValueCell());
    // Lies above the limit with or without decimals. For a raw maximum of 5000 the text is 105000,
    // and a format with two decimals would make that 10500000 raw.
    edit->SetText(QString::number(row->GetMaximumRaw() + 100000));
    window->GetPaintManager().SendNotify(edit, QStringLiteral("killfocus"));
    EXPECT_EQ(edit->GetText(), "Value too large!");
    edit->SetText(QStringLiteral("12abc"));
    window->GetPaintManager().SendNotify(edit, QStringLiteral("killfocus"));
    EXPECT_EQ(edit->GetText(), "Input Error!");
    edit->SetText(QString());
    window->GetPaintManager().SendNotify(edit, QStringLiteral("killfocus"));
    EXPECT_EQ(edit->GetText(), "");  // nothing typed: nothing to say
    // None of the three checks may touch the row's register: it still holds the parameter's
    // initial value, as it did after loading.
    EXPECT_EQ(row->GetRegister(), context.stationList.Find(1)
                                      ->Data()
                                      .FindParameter(static_cast<int32_t>(row->GetRegisterAddr()))
                                      ->initialValue);
}

TEST_F(ParameterArea, RemovingTickedRowsResetsTheProgress) {
    const int before = list->GetCount();
    // The two ticked rows have an unticked one between them, so the removal must pick rows by
    // their tick and not take a block from the top.
    Row(0)->SetTicked(true);
    Row(2)->SetTicked(true);
    Click("CancelParamSetting");
    Settle();
    EXPECT_EQ(list->GetCount(), before - 2);
    EXPECT_EQ(dynamic_cast<ui::Progress*>(Find("ParamSettingProgress"))->GetMaxValue(), before - 2);
}

TEST_F(ParameterArea, ShowListsOnlyTheTickedFunctionCodesOfTheTree) {
    auto* tree = dynamic_cast<ui::TreeView*>(Find("ParamsettingTree"));
    // The second group is used so that the result differs from the start of the full list: row 0
    // must become this group's first code.
    ui::TreeNode* group = tree->GetRootNodes().at(1);
    // Ticking the group node stands for all its codes, since the list must then hold as many rows
    // as the group has children.
    group->SetCheckBoxSelected(true);
    Click("JoinParamSetting");
    Settle();
    ASSERT_EQ(list->GetCount(), group->GetCountChild());
    EXPECT_EQ(Row(0)->GetRegisterAddr(), group->GetChildNode(0)->GetRegisterAddr());
}

TEST_F(ParameterArea, CopyWritesEachTickedCodeThatHoldsAValueToEachDestinationInOrder) {
    HoldRequests();
    // Rows 0 and 1 show what the drive answered; row 2 was never read and holds no value to copy.
    const int32_t answers[] = {1, Row(1)->GetRegister()};
    // Register and shown answer are set together, which is what gives these two rows a value to
    // copy. Row 2 is ticked below without this step.
    for (int i : {0, 1}) {
        Row(i)->SetRegister(answers[i]);
        Row(i)->ShowAnswer(answers[i]);
    }
    for (int i : {0, 1, 2}) Row(i)->SetTicked(true);
    const uint32_t firstAddress = Row(0)->GetRegisterAddr();
    const QString unreadCode = Row(2)->FunctionCode();
    QString report;

    // Filled while the dialog is open and checked after it has closed, when its controls are no
    // longer at hand.
    std::vector<MessageRecord> writes;
    int maximum = -1;
    InCopyDialog([&](ui::PaintManager& m) {
        m.FindControl("StartAddressEdit")->SetText("5");
        m.FindControl("EndAddressEdit")->SetText("3");
        m.SendNotify(m.FindControl("AddressAddButton"), QStringLiteral("click"));  // 5 to 3: nothing
        m.FindControl("StartAddressEdit")->SetText("1");
        m.FindControl("EndAddressEdit")->SetText("2");
        m.SendNotify(m.FindControl("AddressAddButton"), QStringLiteral("click"));
        m.SendNotify(m.FindControl("AddressAddButton"), QStringLiteral("click"));  // no duplicates
        m.SendNotify(m.FindControl("Button_ParamCopy"), QStringLiteral("click"));
        // Read straight after the copy click, with the exchange thread stopped, so the maximum and
        // the queued writes show the whole job before any answer.
        maximum = dynamic_cast<ui::Progress*>(m.FindControl("ParamCopyProgress"))->GetMaxValue();
        writes = TakeRequests();
        report = m.FindControl("ErrorOutput")->GetText();
        m.SendNotify(m.FindControl("close_praph_btn"), QStringLiteral("click"));
    });

    // Two codes with a value times two destinations gives 4. The ticked but unread row adds
    // nothing, and the repeated range does not raise the count to 8.
    EXPECT_EQ(maximum, 4);
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0].station, 1u);
    EXPECT_EQ(writes[0].Address(), firstAddress);
    EXPECT_EQ(static_cast<int32_t>(writes[0].Value(0)), answers[0]);
    EXPECT_EQ(static_cast<int32_t>(writes[1].Value(0)), answers[1]);
    // The order is by destination: both codes for station 1 first, then both for station 2,
    // starting again at the first address.
    EXPECT_EQ(writes[2].station, 2u);
    EXPECT_EQ(writes[2].Address(), firstAddress);
    EXPECT_EQ(writes[3].function, 6u);
    EXPECT_TRUE(report.contains(unreadCode)) << report.toStdString();
    EXPECT_FALSE(Row(2)->NotWrittenReason().isEmpty());
    // Closing the dialog must put the mode word back to normal and clear the context's pointer to
    // the dialog.
    EXPECT_EQ(context.modeWord.Get(), CommContext::kModeNormal);
    EXPECT_EQ(context.copyDialog, nullptr);
}

// Ticked rows that hold no value leave nothing to copy: the dialog sends nothing, says so and stays ready.
TEST_F(ParameterArea, CopyOfUnreadCodesSendsNothingAndSaysSo) {
    HoldRequests();
    for (int i : {0, 1}) Row(i)->SetTicked(true);
    auto box = std::make_shared<AnsweredBox>();
    bool copyReady = false;
    std::vector<MessageRecord> writes;
    InCopyDialog([&](ui::PaintManager& m) {
        m.FindControl("StartAddressEdit")->SetText("2");
        m.FindControl("EndAddressEdit")->SetText("2");
        m.SendNotify(m.FindControl("AddressAddButton"), QStringLiteral("click"));
        // Arranged inside the dialog, just before the click that brings up the message box.
        AnswerNextMessageBox(QStringLiteral("MessageBoxOKBtn"), box);
        m.SendNotify(m.FindControl("Button_ParamCopy"), QStringLiteral("click"));
        copyReady = m.FindControl("Button_ParamCopy")->IsEnabled();
        writes = TakeRequests();
        m.SendNotify(m.FindControl("close_praph_btn"), QStringLiteral("click"));
    });

    EXPECT_TRUE(box->seen);
    EXPECT_EQ(box->code, "30");
    EXPECT_TRUE(copyReady);
    EXPECT_TRUE(writes.empty());
}

TEST_F(ParameterArea, ExportThenImportShowsTheExportedValues) {
    QTemporaryDir folder;
    const QString path = folder.filePath("set");
    ListOption* row = Row(3);
    ParameterRecord* record =
        context.stationList.Find(1)->Data().FindParameter(static_cast<int32_t>(row->GetRegisterAddr()));
    // Picks a value that differs from the default, so the import cannot pass by showing defaults.
    // With minimum 0, default 0 and maximum 10 it takes 10.
    const int32_t exported = record->minimum != record->initialValue ? record->minimum : record->maximum;
    // The whole list read, row 3 holding a value away from its default.
    AnswerEveryRow([&](const ParameterRecord& r) { return &r == record ? exported : r.initialValue; });
    // The chooser stands in for the file dialog and here returns a name without an extension. The
    // export is expected to add .parameters, so the import below gets the full name.
    window->ParameterArea().SetFileChooser([&](bool) { return path; });
    Click("SaveParameters");
    ASSERT_TRUE(std::filesystem::exists((path + ".parameters").toStdString()));

    window->ParameterArea().SetFileChooser([&](bool) { return path + ".parameters"; });
    auto* poll = new QTimer;
    poll->setInterval(10);
    int importRows = -1;
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        ui::WindowBase* dialog = FindOpenWindow(QStringLiteral("ParameterImportWnd"));
        if (dialog == nullptr) return;
        poll->stop();
        poll->deleteLater();
        ui::PaintManager& m = dialog->GetPaintManager();
        importRows = dynamic_cast<ui::List*>(m.FindControl("ParameterList"))->GetCount();
        m.SendNotify(m.FindControl("Confirm"), QStringLiteral("click"));
    });
    poll->start();
    Click("OpenDataBase");
    Settle();

    EXPECT_EQ(importRows, list->GetCount());
    // Looked up again by address, because confirming an import can replace the rows and the
    // earlier row pointer may no longer be in the list.
    ListOption* imported = parameter_area::FindRow(*list, static_cast<uint32_t>(record->registerAddress));
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->GetRegister(), exported);
}

// Export writes exactly the codes whose rows hold a value of this session, read from the drive or typed,
// and names every other listed code missing; its end message says how many were left out.
TEST_F(ParameterArea, ExportOfAPartlyReadListWritesOnlyReadAndTypedCodes) {
    enum class State { Read, Unread, Typed, AskedAgainUnanswered, ReadThenTyped };
    struct RowCase {
        const char* name;
        State state;
        bool written;  // the file holds the code; otherwise it names it missing
    };
    const std::vector<RowCase> cases{{"Read", State::Read, true},
                                     {"NeverAnswered", State::Unread, false},
                                     {"TypedWithoutARead", State::Typed, true},
                                     {"AskedAgainAndNotAnswered", State::AskedAgainUnanswered, false},
                                     {"ReadThenTyped", State::ReadThenTyped, true}};
    // Loads the real language table, since the end message is compared word for word at the end of
    // the test.
    context.languageTexts = LoadLanguageTable(DRIVEDESK_RESOURCE_DB);
    const DeviceData& device = context.stationList.Find(1)->Data();
    const auto recordOf = [&](ListOption& row) {
        return device.FindParameter(static_cast<int32_t>(row.GetRegisterAddr()));
    };
    // Each case gets an edit-box row of its own (so it can be typed into); the rest of the list is read.
    std::vector<ListOption*> caseRows;
    for (int i = 0; i < list->GetCount() && caseRows.size() < cases.size(); ++i) {
        if (Row(i)->ValueCell()->GetClass() == QLatin1String("EditUI")) caseRows.push_back(Row(i));
    }
    ASSERT_EQ(caseRows.size(), cases.size());
    // Compares row pointers, so the rows must not be rebuilt during the test. An empty result
    // marks an ordinary row outside the five cases.
    const auto stateOf = [&](ListOption* row) -> std::optional<State> {
        for (size_t i = 0; i < cases.size(); ++i) {
            if (caseRows[i] == row) return cases[i].state;
        }
        return std::nullopt;
    };

    // Read All, answered for every row but the never-answered and typed ones, then cancelled.
    HoldRequests();
    Click("ReadAllParam");
    Settle();
    for (const MessageRecord& request : TakeRequests()) {
        ListOption* row = parameter_area::FindRow(*list, request.Address());
        ASSERT_NE(row, nullptr);
        const std::optional<State> state = stateOf(row);
        // An empty state equals neither value, so ordinary rows are answered too. So are the rows
        // that are later asked again or typed over.
        if (state == State::Unread || state == State::Typed) continue;
        Answer(request, static_cast<uint16_t>(recordOf(*row)->minimum & 0xFFFF));
        ASSERT_TRUE(ProcessEventsUntil([&] { return !Layer().Inbox().HasData(); }));
    }
    Settle();
    // Two requests remain unanswered, so the read would not end by itself. The cancel ends it and
    // keeps the values already read.
    Click("ParamCancelButton");
    Settle();
    // The row asked again by its own Read button, with no answer.
    ListOption* askedAgain = caseRows[3];
    // Asking again gives up the value read before: this row was answered in Read All, yet with no
    // second answer it must be missing from the file.
    window->GetPaintManager().SendNotify(askedAgain->Child(ListOption::kReadButton), QStringLiteral("click"));
    Settle();
    Click("ParamCancelButton");
    Settle();
    // Typed as the user types: into the box's line, the code's maximum in the code's form.
    std::map<const ParameterRecord*, int32_t> typed;
    for (ListOption* row : {caseRows[2], caseRows[4]}) {
        const ParameterRecord* record = recordOf(*row);
        // Turns the raw maximum into the text a user would type: with the format 0.01, a raw 5000
        // is typed as 50.00.
        const auto text = FormatRawValue(record->formatCode, record->maximum, record->minimum, record->maximum);
        ASSERT_TRUE(text.has_value());
        QLineEdit* line = dynamic_cast<ui::Edit*>(row->ValueCell())->LineEdit();
        line->clear();
        // Key events go to the inner line edit, so the box sees an edit by the user and not a text
        // set by the program.
        QTest::keyClicks(line, QString::fromStdString(*text));
        typed[record] = record->maximum;
    }

    QTemporaryDir folder;
    const QString path = folder.filePath("partly.parameters");
    window->ParameterArea().SetFileChooser([&](bool) { return path; });
    const ShownBoxes shown = AnsweringBoxes([&] { Click("SaveParameters"); });
    ParameterSet set;
    ASSERT_TRUE(ParametersFile::Read(path.toStdString(), set));

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const ParameterRecord* record = recordOf(*caseRows[i]);
        const ParameterSet::FunctionCode* code = set.Find(record->registerAddress);
        const bool missing = std::find(set.missing.begin(), set.missing.end(), record->functionCode) != set.missing.end();
        EXPECT_EQ(code != nullptr, cases[i].written);
        EXPECT_EQ(missing, !cases[i].written);
        // A typed value wins over a read one: the last case was answered with its minimum, but the
        // file must hold the typed maximum.
        if (code != nullptr) EXPECT_EQ(code->value, typed.count(record) ? typed[record] : record->minimum);
    }
    // Every other row was read: written with the drive's value, never named missing.
    size_t written = 0;
    for (const auto& group : set.groups) written += group.functionCodes.size();
    // Each listed code is either written or named missing, so the two counts add up to the row
    // count. The two missing ones are the row never answered and the row asked again.
    EXPECT_EQ(written + set.missing.size(), static_cast<size_t>(list->GetCount()));
    EXPECT_EQ(set.missing.size(), 2u);
    parameter_area::ForEachRow(*list, [&](ListOption& row, int) {
        // Leaves only this call of the lambda, so the five case rows are skipped and the walk goes
        // on.
        if (stateOf(&row)) return;
        const ParameterSet::FunctionCode* code = set.Find(recordOf(row)->registerAddress);
        ASSERT_NE(code, nullptr) << row.FunctionCode().toStdString();
        EXPECT_EQ(code->value, recordOf(row)->minimum) << row.FunctionCode().toStdString();
    });

    ASSERT_EQ(shown.codes.size(), 1u);
    EXPECT_EQ(shown.codes[0], "89");
    EXPECT_EQ(shown.texts[0].toStdString(),
              std::to_string(written) + " function codes were written to the file; 2 of " +
                  std::to_string(list->GetCount()) +
                  " were left out as unread: no value was read from the drive or typed in for them in this "
                  "session. The file names them as missing.");
}

// Closing the link forgets what the rows read: an export afterwards names every code missing.
TEST_F(ParameterArea, ExportAfterTheLinkClosedNamesEveryCodeMissing) {
    // Every row gets a value first, so codes missing from the later export can only come from
    // closing the link.
    AnswerEveryRow([](const ParameterRecord& r) { return r.initialValue; });
    Click("DisConnectDevice");
    Settle();
    ASSERT_FALSE(context.ActiveDevice().IsOpen());
    QTemporaryDir folder;
    const QString path = folder.filePath("closed.parameters");
    window->ParameterArea().SetFileChooser([&](bool) { return path; });
    const ShownBoxes shown = AnsweringBoxes([&] { Click("SaveParameters"); });
    ParameterSet set;
    ASSERT_TRUE(ParametersFile::Read(path.toStdString(), set));
    EXPECT_EQ(set.missing.size(), static_cast<size_t>(list->GetCount()));
    EXPECT_EQ(set.Find(static_cast<int32_t>(Row(0)->GetRegisterAddr())), nullptr);
    EXPECT_EQ(shown.codes.size(), 1u);
}

}  // namespace

namespace {

// Runs the import of a parameter set file and lets act drive the open import dialog.
class ParameterImport : public ParameterArea {
protected:
    // Answers every row before exporting, since unread codes would be left out of the file. The
    // chooser holds its own copy of the path, because it stays set in the window after this method
    // returns.
    QString ExportAll() {
        AnswerEveryRow([](const ParameterRecord& r) { return r.initialValue; });
        const QString path = folder.filePath("all.parameters");
        window->ParameterArea().SetFileChooser([path](bool) { return path; });
        Click("SaveParameters");
        return path;
    }

    // Works like the copy dialog helper, with the chooser set first because the click asks it for
    // the path. act must close the dialog with Confirm or Cancel, or the click does not return.
    void Import(const QString& path, const std::function<void(ui::PaintManager&)>& act) {
        window->ParameterArea().SetFileChooser([path](bool) { return path; });
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
            ui::WindowBase* dialog = FindOpenWindow(QStringLiteral("ParameterImportWnd"));
            if (dialog == nullptr) return;
            poll->stop();
            poll->deleteLater();
            act(dialog->GetPaintManager());
        });
        poll->start();
        Click("OpenDataBase");
        Settle();
    }

    // A member and not a local, so the folder lasts until the fixture is destroyed and files
    // written by one helper are still there for the next.
    QTemporaryDir folder;
};

TEST_F(ParameterImport, CancelLeavesTheMainList) {
    const QString path = ExportAll();
    const int rows = list->GetCount();
    // The row object itself is kept for comparison, since an equal count alone would also hold if
    // the list had been rebuilt.
    ui::Control* first = list->GetItemAt(0);
    Import(path, [](ui::PaintManager& m) { m.SendNotify(m.FindControl("Cancel"), QStringLiteral("click")); });
    EXPECT_EQ(list->GetCount(), rows);
    EXPECT_EQ(list->GetItemAt(0), first);
}

TEST_F(ParameterImport, UntickedGroupIsLeftOutOfTheTransfer) {
    const QString path = ExportAll();
    int firstGroupCodes = 0;
    Import(path, [&](ui::PaintManager& m) {
        auto* tree = dynamic_cast<ui::TreeView*>(m.FindControl("ParamsettingTree"));
        // Every group is ticked first and then one is cleared, so the result does not depend on
        // which ticks the dialog starts with.
        for (ui::TreeNode* group : tree->GetRootNodes()) group->SetCheckBoxSelected(true);
        ui::TreeNode* first = tree->GetRootNodes().at(0);
        firstGroupCodes = first->GetCountChild();
        first->SetCheckBoxSelected(false);
        m.SendNotify(m.FindControl("JoinParamSetting"), QStringLiteral("click"));
        m.SendNotify(m.FindControl("Confirm"), QStringLiteral("click"));
    });
    const DeviceData& device = context.stationList.Find(1)->Data();
    ASSERT_GT(firstGroupCodes, 0);
    EXPECT_EQ(list->GetCount(), static_cast<int>(device.GroupedParameterCount()) - firstGroupCodes);
    EXPECT_EQ(parameter_area::FindRow(
                  *list, static_cast<uint32_t>(device.groups.At(0)->Parameter(0)->registerAddress)),
              nullptr);
}

// A file value is held to the code's own rule like a typed one: outside the limits or the select
// list it is shown refused with the check's message and its row carries no value to write.
TEST_F(ParameterImport, FileValueTheCodesRuleRefusesIsShownAndCarriesNoValue) {
    const StationEntry* station = context.stationList.Find(1);
    const DeviceData& device = station->Data();
    // A plain decimal code without a list, given one more than its maximum.
    const ParameterRecord* tooLarge = nullptr;
    for (const auto& record : device.parameters) {
        // The upper bound keeps the maximum plus one within a signed 16-bit value: 0x7FFE plus one
        // is 0x7FFF. The refusal then comes from the code's own limit and not from an overflow.
        if (device.SelectTexts(record->registerAddress).empty() && record->minimum >= 0 &&
            record->maximum < 0x7FFF && ClassifyFormatCode(record->formatCode) == FormatKind::Decimal) {
            tooLarge = record.get();
            break;
        }
    }
    ASSERT_NE(tooLarge, nullptr);
    const ParameterRecord* accepted = nullptr;
    // A second code with a default inside its limits and no select list shows that one refused
    // value does not stop the others from being taken over.
    for (const auto& record : device.parameters) {
        if (record.get() != tooLarge && record->minimum <= record->initialValue &&
            record->initialValue <= record->maximum && device.SelectTexts(record->registerAddress).empty()) {
            accepted = record.get();
            break;
        }
    }
    ASSERT_NE(accepted, nullptr);
    ParameterSet set;
    set.station = 1;
    set.deviceType = station->description.type;
    set.dataBase = station->description.database;
    set.groups.push_back({"F", {{tooLarge->functionCode, tooLarge->registerAddress, tooLarge->maximum + 1},
                                {accepted->functionCode, accepted->registerAddress, accepted->initialValue}}});
    const QString path = folder.filePath("outside.parameters");
    ASSERT_TRUE(ParametersFile::Write(path.toStdString(), set));

    QString shownInDialog;
    Import(path, [&](ui::PaintManager& m) {
        auto* rows = dynamic_cast<ui::List*>(m.FindControl("ParameterList"));
        for (int i = 0; i < rows->GetCount(); ++i) {
            auto* row = dynamic_cast<ParameterInputItem*>(rows->GetItemAt(i));
            // Collected before Confirm closes the dialog. Items that are not parameter rows give
            // null from the cast and are passed over.
            if (row != nullptr && row->GetRegisterAddr() == static_cast<uint32_t>(tooLarge->registerAddress))
                shownInDialog = row->ValueCell()->GetText();
        }
        m.SendNotify(m.FindControl("Confirm"), QStringLiteral("click"));
    });
    EXPECT_EQ(shownInDialog, QStringLiteral("Value too large!"));
    ListOption* refused = parameter_area::FindRow(*list, static_cast<uint32_t>(tooLarge->registerAddress));
    ASSERT_NE(refused, nullptr);
    // The refused code keeps its row in the main list, but the row offers nothing to write, so a
    // later write cannot send the bad value.
    EXPECT_TRUE(refused->HoldsNoValue());
    EXPECT_FALSE(refused->ValueToWrite().ok);
    ListOption* taken = parameter_area::FindRow(*list, static_cast<uint32_t>(accepted->registerAddress));
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(taken->ValueToWrite().ok);
    EXPECT_EQ(taken->ValueToWrite().raw, accepted->initialValue);
}

TEST_F(ParameterImport, UnreadableDatabaseIsReportedAndTheMainListStays) {
    // A station whose database file is not there, and a parameter set naming it.
    auto entry = std::make_unique<StationEntry>();
    entry->description.type = "DD300 Inverter";
    entry->description.database = "Missing.db";
    entry->SetStation(5);
    context.stationList.Append(std::move(entry));
    ParameterSet set;
    set.station = 5;
    set.deviceType = "DD300 Inverter";
    set.dataBase = "Missing.db";
    set.groups.push_back({"F00", {{"F00.00", 0, 1}}});
    const QString path = folder.filePath("missing.parameters");
    // The file itself is well formed, so the reported failure must come from the database it
    // names.
    ASSERT_TRUE(ParametersFile::Write(path.toStdString(), set));

    const int rows = list->GetCount();
    auto box = std::make_shared<AnsweredBox>();
    AnswerNextMessageBox(QStringLiteral("MessageBoxOKBtn"), box);
    window->ParameterArea().SetFileChooser([path](bool) { return path; });
    Click("OpenDataBase");
    ASSERT_TRUE(
        ProcessEventsUntil([] { return FindOpenWindow(QStringLiteral("ParameterImportWnd")) == nullptr; }));
    EXPECT_TRUE(box->seen);
    EXPECT_FALSE(box->text.isEmpty());
    EXPECT_EQ(list->GetCount(), rows);
}

TEST_F(ParameterImport, UnreadableFileSaysItCouldNotBeReadWithThePathAndWhy) {
    struct Case {
        const char* name;
        const char* text;    // the file's content; none: there is no file
        std::string reason;  // what the message must give as the reason
    };
    // The reason for the missing file comes from strerror, so the test expects the wording of the
    // platform it runs on.
    const std::vector<Case> cases{{"Missing", nullptr, std::strerror(ENOENT)},
                                  {"Empty", "", "is empty"},
                                  {"NotXml", "F01.02 = 3\n", "not a parameters file"}};
    context.languageTexts = LoadLanguageTable(DRIVEDESK_RESOURCE_DB);
    // If text 39 were absent, the check of the message's start would compare against the
    // placeholder and prove nothing.
    ASSERT_NE(context.languageTexts.Text(39), LanguageTable::kMissingText);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QStringLiteral("%1.parameters").arg(c.name));
        // An empty string still creates a file, of zero bytes, while null creates none. The
        // unnamed stream closes at the end of the statement, so the content is on disk before the
        // import reads it.
        if (c.text != nullptr) std::ofstream(path.toStdString(), std::ios::binary) << c.text;
        const int rows = list->GetCount();
        auto box = std::make_shared<AnsweredBox>();
        AnswerNextMessageBox(QStringLiteral("MessageBoxOKBtn"), box);
        window->ParameterArea().SetFileChooser([path](bool) { return path; });
        Click("OpenDataBase");
        ASSERT_TRUE(ProcessEventsUntil([&] { return box->seen; }));
        EXPECT_EQ(box->code, "39");
        EXPECT_TRUE(box->text.startsWith(QString::fromStdString(context.languageTexts.Text(39))))
            << box->text.toStdString();
        EXPECT_TRUE(box->text.contains(path)) << box->text.toStdString();
        EXPECT_TRUE(box->text.contains(QString::fromStdString(c.reason))) << box->text.toStdString();
        EXPECT_EQ(FindOpenWindow(QStringLiteral("ParameterImportWnd")), nullptr);
        EXPECT_EQ(list->GetCount(), rows);
    }
}

}  // namespace
