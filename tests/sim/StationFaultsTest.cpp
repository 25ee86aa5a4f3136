// Faults chosen per station on the simulator's command line: which answers of which station carry a bad
// check word or come late, and the same seen from outside through drivedesk-cli.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/ModbusRtu.h"
#include "sim/PlainRegisterMap.h"
#include "sim/SimOptions.h"
#include "sim/SimulatedDrive.h"
#include "sim/UsbSimulatedDevice.h"
#include "tests/support/CliRunner.h"
#include "tests/support/SimulatedLine.h"

namespace {
bool ParseSimOptions(std::vector<std::string> words, SimOptions& options, std::string& error) {
    words.insert(words.begin(), "drivedesk-sim");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return options.Parse(static_cast<int>(argv.size()), argv.data(), error);
}

struct FaultCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<int> corruptedStation2;  // which of six answers (1-based) carry a bad check word
    std::vector<int> corruptedStation5;
    int delayStation2;
    int delayStation5;
};

class StationFaultOptions : public ::testing::TestWithParam<FaultCase> {};
}  // namespace

// Stations 2 and 5 answer in turn, six answers each.
TEST_P(StationFaultOptions, SpoilAndDelayTheAnswersOfTheChosenStations) {
    const FaultCase& c = GetParam();
    SimOptions options;
    std::string error;
    ASSERT_TRUE(ParseSimOptions(c.options, options, error)) << error;
    SimulatedDrive drive({2, 5}, [] { return std::make_unique<PlainRegisterMap>(0, 1000); });
    drive.SetFaults(options.faults);
    std::vector<int> corrupted2;
    std::vector<int> corrupted5;
    for (int turn = 1; turn <= 6; ++turn) {
        if (drive.NextAnswerCorrupted(2)) corrupted2.push_back(turn);
        if (drive.NextAnswerCorrupted(5)) corrupted5.push_back(turn);
    }
    EXPECT_EQ(corrupted2, c.corruptedStation2);
    EXPECT_EQ(corrupted5, c.corruptedStation5);
    EXPECT_EQ(drive.Counts().corrupted, c.corruptedStation2.size() + c.corruptedStation5.size());
    EXPECT_EQ(drive.Faults().DelayMsFor(2), c.delayStation2);
    EXPECT_EQ(drive.Faults().DelayMsFor(5), c.delayStation5);
}

INSTANTIATE_TEST_SUITE_P(
    Options, StationFaultOptions,
    ::testing::Values(
        FaultCase{"None", {}, {}, {}, 0, 0},
        // Without a station the switches hold for the whole bus: every third answer on it.
        FaultCase{"WholeBus", {"--bad-crc-every", "3", "--delay", "40"}, {2, 5}, {3, 6}, 40, 40},
        FaultCase{"OneStation", {"--fault-station", "2", "--bad-crc-every", "3"}, {3, 6}, {}, 0, 0},
        FaultCase{"TwoGroups",
                  {"--fault-station", "2", "--bad-crc-every", "3", "--fault-station", "5", "--delay", "80"},
                  {3, 6},
                  {},
                  0,
                  80},
        FaultCase{
            "EachStationItsOwnCount",
            {"--fault-station", "2", "--bad-crc-every", "2", "--fault-station", "5", "--bad-crc-every", "3"},
            {2, 4, 6},
            {3, 6},
            0,
            0},
        // A station's own switch wins over the bus-wide one, zero included; the others keep counting.
        FaultCase{"StationExemptFromTheBus",
                  {"--bad-crc-every", "2", "--delay", "40", "--fault-station", "5", "--bad-crc-every", "0",
                   "--delay", "0"},
                  {2, 4, 6},
                  {},
                  40,
                  0},
        FaultCase{"StationNotOnTheBus", {"--fault-station", "9", "--bad-crc-every", "1"}, {}, {}, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST(StationFaultOptions, RefusesAStationThatCannotBe) {
    for (const std::vector<std::string>& words : {std::vector<std::string>{"--fault-station"},
                                                  {"--fault-station", "0"},
                                                  {"--fault-station", "248"},
                                                  {"--fault-station", "x", "--delay", "5"}}) {
        SimOptions options;
        std::string error;
        EXPECT_FALSE(ParseSimOptions(words, options, error)) << words.back();
        EXPECT_NE(error.find("--fault-station"), std::string::npos) << error;
    }
}

// drivedesk-cli reads station 2 three times while every third answer of station 2 is spoiled: the link
// recovers it by resending, and the simulator's own log shows the one answer it spoiled.
TEST(StationFaultsEndToEnd, EveryThirdAnswerOfStation2CarriesABadCheckWord) {
    using namespace cli_runner;
    Simulator sim("--serial", {"--baud", "115200", "--stations", "1,2", "--verbose", "--stats-every", "3600",
                               "--fault-station", "2", "--bad-crc-every", "3"});
    ASSERT_FALSE(sim.path.empty());
    for (int read = 1; read <= 3; ++read) {
        const CliRun r = RunCli({"--port", sim.path, "--baud", "115200", "--resend", "2", "--timeout", "300",
                                 "--station", "2", "read", "0x0102"});
        EXPECT_EQ(r.exitCode, 0) << "read " << read << ": " << r.err;
        EXPECT_EQ(r.out, "0x0102 258\n") << "read " << read;
    }
    sim.process->CloseInput();
    ASSERT_EQ(sim.process->Wait(), 0);
    const std::string log = sim.process->Errors();
    const std::string out = sim.process->RestOfOutput();

    // Every answer the simulator sent, from its log: "tx 02 03 02 01 02 xx xx".
    int answers = 0;
    int spoiled = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("tx ", 0) != 0) continue;
        std::istringstream hex(line.substr(3));
        std::vector<uint8_t> frame;
        for (unsigned byte = 0; hex >> std::hex >> byte;) frame.push_back(static_cast<uint8_t>(byte));
        ASSERT_FALSE(frame.empty());
        EXPECT_EQ(frame[0], 2) << line;
        ++answers;
        if (!ModbusRtu::HasValidCrc(frame.data(), frame.size())) ++spoiled;
    }
    EXPECT_EQ(answers, 4) << "three reads and the resend of the spoiled one\n" << log;
    EXPECT_EQ(spoiled, 1) << log;
    EXPECT_NE(out.find("stats answers 4 corrupted 1"), std::string::npos) << out;
}

namespace {
// Sends a read of register 0x0102 to the station and waits (up to limitMs) for a whole answer of one
// register; returns how long it took in milliseconds, or -1 when none came.
double TimeOfAnswer(int fd, uint8_t station, int limitMs) {
    using Clock = std::chrono::steady_clock;
    std::vector<uint8_t> request{station, 3, 0x01, 0x02, 0x00, 0x01};
    ModbusRtu::AppendCrc(request);
    const auto sent = Clock::now();
    if (!WriteAll(fd, request.data(), request.size())) return -1;
    std::vector<uint8_t> answer;
    while (Clock::now() - sent < std::chrono::milliseconds(limitMs)) {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 20) <= 0) continue;
        uint8_t chunk[64];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) answer.insert(answer.end(), chunk, chunk + n);
        if (answer.size() >= 7) return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    }
    return -1;
}
}  // namespace

// Over the serial line only the station given its own delay answers late.
TEST(StationFaultsOnTheLine, OnlyTheDelayedStationAnswersLate) {
    constexpr int kPort = 9;
    constexpr int kDelayMs = 1000;
    SimFaults faults;
    faults.stationFaults[2].delayMs = kDelayMs;
    SimulatedLine line(kPort, faults);
    std::string error;
    const int fd = OpenSerialLine(line.pty.SlavePath(), SerialLineSettings{115200}, error);
    ASSERT_GE(fd, 0) << error;
    const double station2 = TimeOfAnswer(fd, 2, 10000);
    const double station1 = TimeOfAnswer(fd, 1, 10000);
    close(fd);
    EXPECT_GE(station2, kDelayMs);
    EXPECT_GE(station1, 0) << "station 1 answered";
    EXPECT_LT(station1, kDelayMs) << "station 1 is not delayed";
}

// Behind the USB layer too: the delayed station's answer is not there before its delay, the other's is.
TEST(StationFaultsOnUsb, OnlyTheDelayedStationAnswersLate) {
    SimulatedDrive drive({1, 2}, [] { return std::make_unique<PlainRegisterMap>(0, 1000); });
    SimFaults faults;
    faults.stationFaults[2].delayMs = 60000;
    drive.SetFaults(faults);
    UsbSimulatedDevice device(drive);
    const auto ask = [&device](uint32_t station, int waitMs) {
        UsbFrame::Frame frame = UsbFrame::RequestFrame(MessageRecord::ReadRequest(station, 0x0102, 1));
        EXPECT_EQ(device.BulkTransfer(UsbSimulatedDevice::kEndpointOut, frame.data(), UsbFrame::kSize, 100),
                  UsbFrame::kSize);
        return device.BulkTransfer(UsbSimulatedDevice::kEndpointIn, frame.data(), UsbFrame::kSize, waitMs);
    };
    EXPECT_EQ(ask(1, 10000), UsbFrame::kSize) << "station 1 answers at once";
    EXPECT_EQ(ask(2, 200), UsbSimulatedDevice::kTimedOut) << "station 2 answers a minute late";
}
