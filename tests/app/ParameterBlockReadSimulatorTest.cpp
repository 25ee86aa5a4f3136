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
#include "ui/List.h"
#include "ui/Progress.h"
#include "views/ListOption.h"
#include "views/ParameterArea.h"

namespace {

constexpr int kPort = 8;
constexpr int kBaud = 19200;

// The value the drive holds in its n-th function code: every code another, so a value that landed one
// row off shows.
uint16_t DistinctValue(std::size_t n) {
    return static_cast<uint16_t>(1000 + n);
}

// The window against a simulated demo inverter (station 1) on a serial line at 19200 baud whose function
// codes all hold distinct values; station 1 is shown in the parameter area.
class ParameterBlockReadOnSimulator : public MainWindowFixture {
protected:
    void SetUp() override {
        const std::string dataBase = (DataBaseFolder() / "DemoInverter.db").string();
        auto entry = std::make_unique<StationEntry>();
        entry->description.type = "DD300 Inverter";
        entry->description.database = "DemoInverter.db";
        ASSERT_EQ(LoadDeviceData(dataBase, entry.get()), 1);
        entry->SetStation(1);
        std::vector<uint16_t> addresses;
        for (const auto& record : entry->Data().parameters) {
            addresses.push_back(static_cast<uint16_t>(record->registerAddress));
        }
        drive = std::make_unique<SimulatedDrive>(std::set<int>{1}, [dataBase, addresses] {
            std::string error;
            std::unique_ptr<RegisterMap> registers = MakeRegisterMap(dataBase, error);
            for (std::size_t i = 0; registers && i < addresses.size(); ++i) {
                registers->Preset(addresses[i], DistinctValue(i));
            }
            return registers;
        });
        SerialServer::Options options;
        options.line.baudRate = kBaud;
        server = std::make_unique<SerialServer>(pty.MasterFd(), *drive, options);
        serving = std::thread([this] { server->Serve(); });
        SerialPortMap::Instance().SetPortPath(kPort, pty.SlavePath());

        MainWindowFixture::SetUp();
        context.stationList.Append(std::move(entry));
        context.linkType = CommContext::kSerialLink;
        // Generous timing: a busy machine must not turn a slow answer into a lost one.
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

    ListOption* Row(int index) { return dynamic_cast<ListOption*>(list->GetItemAt(index)); }
    bool Idle() { return Find("ReadAllParam")->IsEnabled(); }

    uint16_t DriveValue(uint32_t address) {
        uint16_t value = 0;
        drive->ReadRegisters(1, static_cast<uint16_t>(address), 1, &value);
        return value;
    }

    struct ReadAllResult {
        std::vector<int32_t> shown;  // by row
        uint64_t answers = 0;        // the drive's answers it took
    };

    // Clears every row, reads all and returns what the rows show.
    ReadAllResult ReadAll() {
        for (int i = 0; i < list->GetCount(); ++i) Row(i)->ShowAnswer(0);
        const uint64_t answersBefore = drive->Counts().answers;
        window->GetPaintManager().SendNotify(Find("ReadAllParam"), QStringLiteral("click"));
        ReadAllResult result;
        if (!ProcessEventsUntil([&] { return Idle(); }, 60000)) return result;
        auto* bar = dynamic_cast<ui::Progress*>(Find("ParamSettingProgress"));
        EXPECT_EQ(bar->GetMaxValue(), list->GetCount());
        EXPECT_EQ(bar->GetValue(), bar->GetMaxValue());
        for (int i = 0; i < list->GetCount(); ++i) result.shown.push_back(Row(i)->CurrentValue());
        result.answers = drive->Counts().answers - answersBefore;
        return result;
    }

    PseudoTerminal pty;
    std::unique_ptr<SimulatedDrive> drive;
    std::unique_ptr<SerialServer> server;
    std::thread serving;
    ui::List* list = nullptr;
};

// Read in blocks or one code per request, every row shows the drive's own value; blocks need far fewer
// exchanges.
TEST_F(ParameterBlockReadOnSimulator, BlockAndSingleReadAllShowTheSameValueOnEveryRow) {
    ASSERT_GT(list->GetCount(), 100);
    context.timing.oneRequestPerCode = false;
    const ReadAllResult blocks = ReadAll();
    context.timing.oneRequestPerCode = true;
    const ReadAllResult singles = ReadAll();

    ASSERT_EQ(blocks.shown.size(), static_cast<std::size_t>(list->GetCount()));
    ASSERT_EQ(singles.shown.size(), blocks.shown.size());
    for (int i = 0; i < list->GetCount(); ++i) {
        const std::string code = Row(i)->FunctionCode().toStdString();
        EXPECT_EQ(blocks.shown[static_cast<std::size_t>(i)], DriveValue(Row(i)->GetRegisterAddr())) << code;
        EXPECT_EQ(singles.shown[static_cast<std::size_t>(i)], blocks.shown[static_cast<std::size_t>(i)])
            << code;
    }
    EXPECT_EQ(singles.answers, static_cast<uint64_t>(list->GetCount()));
    EXPECT_LT(blocks.answers * 3, singles.answers);
}

// A drive that answers nothing ends a block read-all as it ends one of single reads: every row is marked
// unanswered and the message counts function codes, not requests.
TEST_F(ParameterBlockReadOnSimulator, SilentDriveMarksEveryRowAndCountsCodesInTheMessage) {
    SimFaults faults;
    faults.silent = true;
    drive->SetFaults(faults);
    // Message 27 with its numbers, the others as the fixture numbers them.
    LanguageTable texts;
    for (int id = 1; id <= 30; ++id)
        texts.Append(id == 27 ? "%1 of %2 did not answer" : "text " + std::to_string(id));
    texts.SetLanguage(LanguageTable::kEnglish);
    context.languageTexts = texts;
    auto box = std::make_shared<AnsweredBox>();
    AnswerNextMessageBox(QStringLiteral("MessageBoxOKBtn"), box);
    window->GetPaintManager().SendNotify(Find("ReadAllParam"), QStringLiteral("click"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return box->seen && Idle(); }, 60000));
    EXPECT_EQ(box->code, "27");
    const QString count = QString::number(list->GetCount());
    EXPECT_EQ(box->text, count + QStringLiteral(" of ") + count + QStringLiteral(" did not answer"));
    for (int i = 0; i < list->GetCount(); ++i) {
        EXPECT_EQ(Row(i)->GetBkColor().rgba(), ListOption::kUnansweredColor)
            << Row(i)->FunctionCode().toStdString();
    }
}

}  // namespace
