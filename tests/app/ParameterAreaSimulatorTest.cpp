#include <thread>

#include "AppTestSupport.h"
#include "app/ParameterCommands.h"
#include "comm/RZM_485NetCard.h"
#include "devicedata/DataBaseFolder.h"
#include "devicedata/DeviceDataLoader.h"
#include "platform/PseudoTerminal.h"
#include "platform/SerialPortMap.h"
#include "sim/RegisterMapFactory.h"
#include "sim/SerialServer.h"
#include "sim/SimulatedDrive.h"
#include "ui/ComboBox.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/Progress.h"
#include "views/ListOption.h"
#include "views/ParameterArea.h"

namespace {

constexpr int kPort = 9;
constexpr int kBaud = 19200;
// F00.06 (entries 0 and 1) holds 6 on both drives, as a drive set from its keypad might.
constexpr uint16_t kOutsideListAddress = 6;
constexpr uint16_t kOutsideListValue = 6;

// The window against two simulated demo inverters (stations 1 and 2) on a serial line at 19200 baud:
// the link is open, station 1 is shown in the parameter area.
class ParameterAreaOnSimulator : public MainWindowFixture {
protected:
    void SetUp() override {
        const std::string dataBase = (DataBaseFolder() / "DemoInverter.db").string();
        drive = std::make_unique<SimulatedDrive>(std::set<int>{1, 2}, [dataBase] {
            std::string error;
            std::unique_ptr<RegisterMap> registers = MakeRegisterMap(dataBase, error);
            if (registers) registers->Preset(kOutsideListAddress, kOutsideListValue);
            return registers;
        });
        SerialServer::Options options;
        options.line.baudRate = kBaud;
        server = std::make_unique<SerialServer>(pty.MasterFd(), *drive, options);
        serving = std::thread([this] { server->Serve(); });
        SerialPortMap::Instance().SetPortPath(kPort, pty.SlavePath());

        MainWindowFixture::SetUp();
        for (int32_t address : {1, 2}) {
            auto entry = std::make_unique<StationEntry>();
            entry->description.type = "DD300 Inverter";
            entry->description.database = "DemoInverter.db";
            ASSERT_EQ(LoadDeviceData(dataBase, entry.get()), 1);
            entry->SetStation(address);
            context.stationList.Append(std::move(entry));
        }
        context.linkType = CommContext::kSerialLink;
        // Generous timing: the machine running the tests may be busy, and a lost answer is not what
        // these scenarios are about (the silent drive has its own).
        context.timing.communicationTimeout = 500;
        context.timing.resendCount = 2;
        context.serialCard->SetPort(kPort);
        context.serialCard->SetBaudRate(kBaud);
        ASSERT_TRUE(context.serialCard->Open());
        window->ParameterArea().LoadStationParameters(*context.stationList.Find(1));
        list = parameter_area::FindList(window->GetPaintManager());
        Settle();
    }

    void TearDown() override {
        MainWindowFixture::TearDown();
        server->Stop();
        serving.join();
    }

    void Click(ui::Control* control) {
        window->GetPaintManager().SendNotify(control, QStringLiteral("click"));
    }
    void Click(const char* name) { Click(Find(name)); }
    ListOption* Row(int index) { return dynamic_cast<ListOption*>(list->GetItemAt(index)); }
    bool Idle() { return Find("ReadAllParam")->IsEnabled(); }

    uint16_t DriveValue(int station, uint32_t address) {
        uint16_t value = 0;
        drive->ReadRegisters(station, static_cast<uint16_t>(address), 1, &value);
        return value;
    }

    // The raw value a row shows: its combo selection (or the value outside its list) or its Register.
    int32_t Shown(ListOption* row) { return row->CurrentValue(); }

    ListOption* RowAt(uint32_t address) { return parameter_area::FindRow(*list, address); }

    ListOption* FirstEditRow() {
        for (int i = 0; i < list->GetCount(); ++i) {
            if (Row(i)->ValueCell()->GetClass() == QLatin1String("EditUI") &&
                Row(i)->GetFormatCode() == "1" && Row(i)->GetMaximumRaw() > Row(i)->GetMinimumRaw() + 1 &&
                Row(i)->GetMaximumRaw() < 60000) {
                return Row(i);
            }
        }
        return nullptr;
    }

    PseudoTerminal pty;
    std::unique_ptr<SimulatedDrive> drive;
    std::unique_ptr<SerialServer> server;
    std::thread serving;
    ui::List* list = nullptr;
};

TEST_F(ParameterAreaOnSimulator, ReadAllShowsTheDrivesValuesThenWritesAndRefusalsReachTheRows) {
    // Values the drive holds that differ from the database's initial values.
    ListOption* edited = FirstEditRow();
    ASSERT_NE(edited, nullptr);
    const uint32_t address = edited->GetRegisterAddr();
    ASSERT_EQ(drive->WriteRegister(1, static_cast<uint16_t>(address),
                                   static_cast<uint16_t>(edited->GetMinimumRaw() + 1)),
              SimulatedDrive::Result::Ok);

    Click("ReadAllParam");
    ASSERT_TRUE(ProcessEventsUntil([&] { return Idle(); }, 60000));
    auto* bar = dynamic_cast<ui::Progress*>(Find("ParamSettingProgress"));
    EXPECT_EQ(bar->GetValue(), bar->GetMaxValue());
    EXPECT_EQ(bar->GetMaxValue(), list->GetCount());
    for (int i = 0; i < list->GetCount(); ++i) {
        EXPECT_EQ(Shown(Row(i)), DriveValue(1, Row(i)->GetRegisterAddr()))
            << Row(i)->FunctionCode().toStdString();
    }

    // A changed value goes to the drive.
    const int32_t wanted = edited->GetMaximumRaw() - 1;
    dynamic_cast<ui::Edit*>(edited->ValueCell())->SetText(QString::number(wanted));
    Click(edited->Child(ListOption::kWriteButton));
    ASSERT_TRUE(ProcessEventsUntil([&] { return DriveValue(1, address) == wanted; }, 10000));
    ASSERT_TRUE(ProcessEventsUntil([&] { return edited->GetRegister() == wanted; }, 10000));

    // A value beyond the limits is not sent: the box says why, the row turns red, the drive keeps its value.
    dynamic_cast<ui::Edit*>(edited->ValueCell())->SetText(QString::number(edited->GetMaximumRaw() + 1));
    auto box = std::make_shared<AnsweredBox>();
    AnswerNextMessageBox(QStringLiteral("MessageBoxOKBtn"), box);
    Click(edited->Child(ListOption::kWriteButton));
    ASSERT_TRUE(ProcessEventsUntil([&] { return box->seen && Idle(); }, 10000));
    EXPECT_EQ(box->code, "28");
    EXPECT_EQ(edited->ValueCell()->GetText(), "Value too large!");
    EXPECT_EQ(edited->GetBkColor().rgba(), ListOption::kRefusedColor);
    EXPECT_EQ(DriveValue(1, address), wanted);

    // A valid value the drive refuses all the same: the row turns red and keeps its value.
    SimFaults refusing;
    refusing.refusingStations = {1};
    drive->SetFaults(refusing);
    edited->SetBkColor(0u);
    dynamic_cast<ui::Edit*>(edited->ValueCell())->SetText(QString::number(edited->GetMinimumRaw()));
    Click(edited->Child(ListOption::kWriteButton));
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return edited->GetBkColor().rgba() == ListOption::kRefusedColor; }, 10000));
    EXPECT_EQ(DriveValue(1, address), wanted);
}

// A drive value that is none of a select list's entries shows as itself after a read, and a write of
// that row puts the same value back.
TEST_F(ParameterAreaOnSimulator, ValueOutsideTheSelectListIsShownAndWrittenBackUnchanged) {
    ListOption* row = RowAt(kOutsideListAddress);
    ASSERT_NE(row, nullptr);
    auto* combo = dynamic_cast<ui::ComboBox*>(row->ValueCell());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCurSel(), -1);  // nothing before the read
    Click(row->Child(ListOption::kReadButton));
    ASSERT_TRUE(ProcessEventsUntil([&] { return combo->GetCurSel() >= 0; }, 10000));
    EXPECT_TRUE(combo->GetText().startsWith(QStringLiteral("6 "))) << combo->GetText().toStdString();
    EXPECT_EQ(row->CurrentValue(), kOutsideListValue);

    Click(row->Child(ListOption::kWriteButton));
    auto* bar = dynamic_cast<ui::Progress*>(Find("ParamSettingProgress"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return bar->GetValue() == 1 && Idle(); }, 10000));
    // The drive answered the write (its limits refuse the value it holds, which turns the row red) and
    // still holds 6: entry 0 would have been taken.
    EXPECT_EQ(DriveValue(1, kOutsideListAddress), kOutsideListValue);
    EXPECT_EQ(row->CurrentValue(), kOutsideListValue);
}

// Right after a station is loaded, Write All sends nothing: every value on the drive stays.
TEST_F(ParameterAreaOnSimulator, WriteAllBeforeAnyReadLeavesTheDriveUnchanged) {
    std::vector<uint16_t> before;
    for (int i = 0; i < list->GetCount(); ++i) before.push_back(DriveValue(1, Row(i)->GetRegisterAddr()));
    auto box = std::make_shared<AnsweredBox>();
    AnswerNextMessageBox(QStringLiteral("MessageBoxOKBtn"), box);
    Click("WriteAllParam");
    ASSERT_TRUE(ProcessEventsUntil([&] { return box->seen && Idle(); }, 30000));
    EXPECT_EQ(box->code, "28");
    for (int i = 0; i < list->GetCount(); ++i) {
        EXPECT_EQ(DriveValue(1, Row(i)->GetRegisterAddr()), before[static_cast<std::size_t>(i)])
            << Row(i)->FunctionCode().toStdString();
    }
}

TEST_F(ParameterAreaOnSimulator, SilentDriveEndsReadAllWithTheMessageAndTheButtonsBack) {
    SimFaults faults;
    faults.silent = true;
    drive->SetFaults(faults);
    auto box = std::make_shared<AnsweredBox>();
    AnswerNextMessageBox(QStringLiteral("MessageBoxOKBtn"), box);
    Click("ReadAllParam");
    ASSERT_TRUE(ProcessEventsUntil([&] { return box->seen && Idle(); }, 30000));
    EXPECT_EQ(box->code, "27");
    EXPECT_EQ(Row(0)->GetBkColor().rgba(), ListOption::kUnansweredColor);
    EXPECT_TRUE(Row(0)->Child(ListOption::kReadButton)->IsEnabled());
}

TEST_F(ParameterAreaOnSimulator, CopyWritesTheTickedValuesToAnotherStation) {
    std::vector<ListOption*> rows;
    for (int i = 0; i < list->GetCount() && rows.size() < 3; ++i) {
        ListOption* row = Row(i);
        if (row->ValueCell()->GetClass() != QLatin1String("EditUI") ||
            row->GetMaximumRaw() <= row->GetMinimumRaw())
            continue;
        row->SetRegister(row->GetMaximumRaw() - 1 > row->GetMinimumRaw() ? row->GetMaximumRaw() - 1
                                                                         : row->GetMaximumRaw());
        row->ShowAnswer(row->GetRegister());  // as if the drive had answered it
        row->SetTicked(true);
        rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 3u);

    auto* poll = new QTimer;
    poll->setInterval(10);
    bool copied = false;
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        ui::WindowBase* dialog = FindOpenWindow(QStringLiteral("ParamCopyWnd"));
        if (dialog == nullptr) return;
        ui::PaintManager& m = dialog->GetPaintManager();
        if (!copied) {
            m.FindControl("StartAddressEdit")->SetText("2");
            m.FindControl("EndAddressEdit")->SetText("2");
            m.SendNotify(m.FindControl("AddressAddButton"), QStringLiteral("click"));
            m.SendNotify(m.FindControl("Button_ParamCopy"), QStringLiteral("click"));
            copied = true;
            return;
        }
        if (!m.FindControl("Button_ParamCopy")->IsEnabled()) return;  // still copying
        poll->stop();
        poll->deleteLater();
        m.SendNotify(m.FindControl("close_praph_btn"), QStringLiteral("click"));
    });
    poll->start();
    Click("ParamCopyButton");

    for (ListOption* row : rows) {
        EXPECT_EQ(DriveValue(2, row->GetRegisterAddr()), row->GetRegister())
            << row->FunctionCode().toStdString();
    }
    EXPECT_EQ(context.modeWord.Get(), CommContext::kModeNormal);
}

}  // namespace
