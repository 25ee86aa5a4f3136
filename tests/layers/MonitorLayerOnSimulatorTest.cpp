#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/LinkStack.h"
#include "comm/RZM_485NetCard.h"
#include "devicedata/DeviceRegisterTable.h"
#include "layers/MonitorCommands.h"
#include "layers/MonitorGroups.h"
#include "layers/MonitorLayerThread.h"
#include "layers/SamplingContext.h"
#include "platform/PseudoTerminal.h"
#include "platform/SerialPortMap.h"
#include "protocol/DriveCodes.h"
#include "sim/RegisterMapFactory.h"
#include "sim/SamplingRecorder.h"
#include "sim/SerialServer.h"
#include "sim/SimulatedDrive.h"
#include "tests/support/RecordingMonitorSink.h"
#include "tests/support/TestObservers.h"

namespace {

constexpr int kPort = 5;
// Deadlines only end a failing wait; they are long so that a loaded machine never ends a good one.
constexpr int kLongWaitMs = 30000;
const std::string kInverter = std::string(DRIVEDESK_DATABASE_DIR) + "/DemoInverter.db";

// The monitor layer on the application's whole road: exchange thread, serial link, a simulated demo
// inverter (station 1) on a pseudo-terminal at 115200 baud.
class MonitorLayerOnSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto loaded = DeviceRegisterTable::Load(kInverter, &error);
        ASSERT_TRUE(loaded) << error;
        table = std::move(*loaded);
        drive = std::make_unique<SimulatedDrive>(std::set<int>{1}, [] {
            std::string ignored;
            return MakeRegisterMap(kInverter, ignored);
        });
        SerialServer::Options options;
        options.line.baudRate = 115200;
        server = std::make_unique<SerialServer>(pty.MasterFd(), *drive, options);
        server->SetFrameObserver([this](const std::vector<uint8_t>& request, const std::vector<uint8_t>&) {
            std::lock_guard guard(lock);
            frames.push_back(request);
        });
        serving = std::thread([this] { server->Serve(); });
        SerialPortMap::Instance().SetPortPath(kPort, pty.SlavePath());

        // A generous timeout: on a loaded machine a resend would add frames to the exact count below.
        comm.timing.communicationTimeout = 5000;
        comm.StartExchange();
        comm.exchangeThread->Attach(&layer);
        comm.serialCard->SetPort(kPort);
        comm.serialCard->SetBaudRate(115200);
        ASSERT_TRUE(comm.serialCard->Open());
        layer.Start();
    }
    void TearDown() override {
        layer.Stop();
        comm.exchangeThread->Detach(&layer);
        comm.StopLinks();
        server->Stop();
        serving.join();
    }
    std::vector<std::vector<uint8_t>> Frames() {
        std::lock_guard guard(lock);
        return frames;
    }
    // The requests the drive saw, with a request repeated at once (a resend) counted once. No step of a
    // run asks the same thing twice in a row while it is answered.
    std::vector<std::vector<uint8_t>> Exchanges() {
        std::vector<std::vector<uint8_t>> exchanges = Frames();
        exchanges.erase(std::unique(exchanges.begin(), exchanges.end()), exchanges.end());
        return exchanges;
    }
    const DeviceRegisterTable::Command& CommandNamed(const std::string& name) {
        for (const auto& command : table.Commands()) {
            if (command.name == name) return command;
        }
        ADD_FAILURE() << "no command " << name;
        return table.Commands().front();
    }

    DeviceRegisterTable table;
    std::unique_ptr<SimulatedDrive> drive;
    PseudoTerminal pty;
    std::unique_ptr<SerialServer> server;
    std::thread serving;
    std::mutex lock;
    std::vector<std::vector<uint8_t>> frames;

    LinkStack comm;
    MonitorGroups groups{comm.monitorLock};
    SamplingContext sampling;
    RecordingMonitorSink sink;
    std::atomic<bool> pageShown{false};
    MonitorLayerThread layer{{comm.Parts(), groups, sampling, sink, pageShown}};
    MonitorCommands commands{comm.Parts(), sampling};
};

TEST_F(MonitorLayerOnSimulator, ASamplingRunReadsTheDrivesWaveformsIn157Exchanges) {
    MonitorCommands::SamplingSettings settings;
    settings.rate = 100;
    settings.sampleCount = 250;
    settings.channels12 = {{1, 2}};
    settings.channels34 = {{3, 4}};
    commands.StartSample(settings, 0);
    // Back in normal operation means the run is over: its samples must be there already.
    ASSERT_TRUE(WaitFor([&] { return comm.modeWord.Get() == CommParts::kModeNormal; }, 120000));
    const auto finished = sink.Finished();
    ASSERT_EQ(finished.size(), 1u);
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 250; ++i)
            ASSERT_EQ(finished[0][c][i], SamplingRecorder::Sample(c, i)) << c << " " << i;
    }
    // The final write is not awaited; its frame follows shortly. A request sent again in a row is the
    // link's resend after its timeout (a starved simulator on a loaded machine), not another exchange.
    EXPECT_TRUE(WaitFor([&] { return Exchanges().size() >= 157; }, kLongWaitMs));
    EXPECT_EQ(Exchanges().size(), 157u);
    EXPECT_TRUE(WaitFor([&] { return sink.Ended() == 1; }, kLongWaitMs));
}

TEST_F(MonitorLayerOnSimulator, AfterASamplingRunTheMonitorValuesAreLiveAgain) {
    uint16_t setFrequency = 0;
    for (const auto& monitor : table.MonitorValues()) {
        if (monitor.name == "Set frequency") setFrequency = monitor.address;
    }
    ASSERT_NE(setFrequency, 0);
    uint16_t setpoint = 0;
    for (const auto& setting : table.Settings()) {
        if (setting.name == "Frequency setpoint") setpoint = setting.address;
    }
    ASSERT_NE(setpoint, 0);
    const int group = groups.Add(1, {}, {{setFrequency, true}});
    pageShown = true;
    layer.Wake(WakeEvent::kMessage);
    ASSERT_TRUE(WaitFor([&] { return !sink.Values().empty(); }, kLongWaitMs));

    MonitorCommands::SamplingSettings settings;
    settings.rate = 100;
    settings.sampleCount = 250;
    commands.StartSample(settings, 0);
    ASSERT_TRUE(WaitFor([&] { return sink.Ended() == 1; }, 120000));
    EXPECT_EQ(comm.modeWord.Get(), CommParts::kModeNormal);
    // A value that changes on the drive after the run shows without anything else happening.
    const std::size_t shownBefore = sink.Values().size();
    drive->WriteRegister(1, setpoint, 4321);
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto values = sink.Values();
            return values.size() > shownBefore && values.back().groupId == group && values.back().value == 4321;
        },
        kLongWaitMs));
}

TEST_F(MonitorLayerOnSimulator, PolledStateWordFollowsRunAndStop) {
    const auto& stateWord = table.StateWords().front();
    std::vector<MonitorStateRow> rows;
    int runningRow = -1;
    for (const auto& bit : stateWord.bits) {
        if (bit.text == "Running" && bit.testKind == 1) runningRow = static_cast<int>(rows.size());
        rows.push_back({stateWord.address, bit.mask, bit.testKind});
    }
    ASSERT_GE(runningRow, 0);
    const int group = groups.Add(1, rows, {});
    auto runningShown = [&](bool ticked) {
        return WaitFor(
            [&] {
                const auto bits = sink.StateBits();
                for (auto it = bits.rbegin(); it != bits.rend(); ++it) {
                    if (it->groupId == group && it->row == runningRow) return it->ticked == ticked;
                }
                return false;
            },
            kLongWaitMs);
    };
    pageShown = true;
    ASSERT_TRUE(runningShown(false));
    const auto& run = CommandNamed("Run");
    ASSERT_TRUE(commands.SendCommandWrite(MonitorCommands::BuildCommandWrite(1, run.address, run.value)));
    EXPECT_TRUE(runningShown(true));
    const auto& stop = CommandNamed("Stop");
    ASSERT_TRUE(commands.SendCommandWrite(MonitorCommands::BuildCommandWrite(1, stop.address, stop.value)));
    EXPECT_TRUE(runningShown(false));
}

TEST_F(MonitorLayerOnSimulator, ASettingWriteReachesTheDriveAndItsLiveValueFollows) {
    const auto* setpoint = [&]() -> const DeviceRegisterTable::Setting* {
        for (const auto& setting : table.Settings()) {
            if (setting.name == "Frequency setpoint") return &setting;
        }
        return nullptr;
    }();
    ASSERT_NE(setpoint, nullptr);
    uint16_t setFrequency = 0;
    for (const auto& monitor : table.MonitorValues()) {
        if (monitor.name == "Set frequency") setFrequency = monitor.address;
    }
    ASSERT_NE(setFrequency, 0);
    const int group = groups.Add(1, {}, {{setFrequency, true}});
    pageShown = true;
    ASSERT_TRUE(commands.SendSettingWrite(1, setpoint->address, 1234));
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto values = sink.Values();
            return !values.empty() && values.back().groupId == group && values.back().value == 1234;
        },
        kLongWaitMs));
}

TEST_F(MonitorLayerOnSimulator, ACommandReachesTheDriveWhileAParameterOperationRuns) {
    constexpr int kReads = 300;
    const uint16_t readAddress = table.FunctionCodes().front().address;
    for (int i = 0; i < kReads; ++i) comm.requestQueue->Put(MessageRecord::ReadRequest(1, readAddress, 1));
    ASSERT_TRUE(WaitFor([&] { return Frames().size() >= 3; }, kLongWaitMs));
    const auto& run = CommandNamed("Run");
    ASSERT_TRUE(commands.SendCommandWrite(MonitorCommands::BuildCommandWrite(1, run.address, run.value)));
    // Counted once the command is put (frames seen now are at least those seen when it was put), so
    // however long the machine kept this thread from running before, those reads do not count.
    const std::size_t framesAfterPut = Frames().size();
    std::size_t writeAt = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto seen = Frames();
            for (std::size_t i = 0; i < seen.size(); ++i) {
                if (seen[i].size() > 1 && seen[i][1] == FunctionCode::kWriteRegister) {
                    writeAt = i;
                    return true;
                }
            }
            return false;
        },
        kLongWaitMs));
    // At most the reads already on their way to the drive (on the wire, taken by the link) go first.
    EXPECT_LE(writeAt, framesAfterPut + 3) << "the command waited behind the parameter reads";
    EXPECT_LT(writeAt, static_cast<std::size_t>(kReads));
}

}  // namespace
