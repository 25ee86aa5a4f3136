// drivedesk-cli monitor on a line where a libmodbus master polls drivedesk-sim: a tap joins the master's
// pseudo-terminal to the simulator's and hands every byte of both directions to a third one, the line as
// a listener on the bus hears it. The monitor must print both sides' frames, decoded, and send nothing.
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/PseudoTerminal.h"
#include "platform/SerialLine.h"
#include "tests/support/CliRunner.h"

using namespace cli_runner;

namespace {
constexpr int kBaud = 1200;  // slow enough that the silences between frames stand out on a busy machine

// Copies bytes between the master's pseudo-terminal and the simulator's line, and writes each of them
// to the listener's pseudo-terminal too. Counts what the listener sends, which must stay nothing.
class LineTap {
public:
    explicit LineTap(const std::string& simulatorPath) {
        SerialLineSettings line;
        line.baudRate = kBaud;
        std::string error;
        simulatorFd = OpenSerialLine(simulatorPath, line, error);
        if (simulatorFd >= 0) copying = std::thread([this] { Copy(); });
    }
    ~LineTap() {
        stop = true;
        if (copying.joinable()) copying.join();
        if (simulatorFd >= 0) close(simulatorFd);
    }
    bool Ready() const { return simulatorFd >= 0 && master.IsValid() && listener.IsValid(); }
    const std::string& MasterPath() const { return master.SlavePath(); }
    const std::string& ListenerPath() const { return listener.SlavePath(); }
    int BytesFromListener() const { return fromListener.load(); }

private:
    void Copy() {
        while (!stop) {
            pollfd fds[3] = {
                {master.MasterFd(), POLLIN, 0}, {simulatorFd, POLLIN, 0}, {listener.MasterFd(), POLLIN, 0}};
            if (poll(fds, 3, 20) <= 0) continue;
            uint8_t buffer[256];
            if (fds[0].revents & POLLIN) {
                const ssize_t n = read(master.MasterFd(), buffer, sizeof buffer);
                if (n > 0) {
                    WriteAll(listener.MasterFd(), buffer, static_cast<size_t>(n));
                    WriteAll(simulatorFd, buffer, static_cast<size_t>(n));
                }
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = read(simulatorFd, buffer, sizeof buffer);
                if (n > 0) {
                    WriteAll(listener.MasterFd(), buffer, static_cast<size_t>(n));
                    WriteAll(master.MasterFd(), buffer, static_cast<size_t>(n));
                }
            }
            if (fds[2].revents & POLLIN) {
                const ssize_t n = read(listener.MasterFd(), buffer, sizeof buffer);
                if (n > 0) fromListener += static_cast<int>(n);
            }
        }
    }

    PseudoTerminal master;
    PseudoTerminal listener;
    int simulatorFd = -1;
    std::atomic<bool> stop{false};
    std::atomic<int> fromListener{0};
    std::thread copying;
};

struct Heard {
    double ms = -1;
    int station = -1;
    std::string sender;
    std::string rest;  // meaning, bytes and the check word's verdict
};

// "    12.345 ms  station 2  drive   answer 258  02 03 02 01 02 xx xx"
Heard ParseLine(const std::string& line) {
    Heard heard;
    std::istringstream in(line);
    std::string ms;
    std::string stationWord;
    in >> heard.ms >> ms >> stationWord >> heard.station >> heard.sender;
    std::getline(in >> std::ws, heard.rest);
    return heard;
}
}  // namespace

TEST(LineMonitorInterop, PrintsTheMastersRequestsAndTheDrivesAnswersWithoutSending) {
    // Station 1 refuses values above 1000; every second answer of station 2 has a bad check word.
    Simulator sim("--serial", {"--baud", std::to_string(kBaud), "--stations", "1,2", "--limits", "0,1000",
                               "--fault-station", "2", "--bad-crc-every", "2"});
    ASSERT_FALSE(sim.path.empty());
    LineTap tap(sim.path);
    ASSERT_TRUE(tap.Ready());

    ChildProcess monitor(
        {kBin + "/drivedesk-cli", "monitor", "--port", tap.ListenerPath(), "--baud", std::to_string(kBaud)});
    ASSERT_TRUE(monitor.Started());
    const std::string listening = monitor.ReadErrorLine(10000);
    ASSERT_EQ(listening.rfind("listening on " + tap.ListenerPath(), 0), 0u) << listening;

    modbus_t* master = modbus_new_rtu(tap.MasterPath().c_str(), kBaud, 'N', 8, 1);
    ASSERT_NE(master, nullptr);
    ASSERT_EQ(modbus_connect(master), 0);
    modbus_set_response_timeout(master, 3, 0);
    // A master keeps the line quiet between exchanges for at least the silence that ends a frame.
    const auto keepSilence = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
    uint16_t values[2] = {};
    modbus_set_slave(master, 1);
    EXPECT_EQ(modbus_read_registers(master, 0x0102, 2, values), 2);
    keepSilence();
    EXPECT_EQ(modbus_write_register(master, 0x0103, 77), 1);
    keepSilence();
    EXPECT_EQ(modbus_write_register(master, 0x0103, 5000), -1);
    keepSilence();
    modbus_set_slave(master, 2);
    EXPECT_EQ(modbus_read_registers(master, 0x0102, 1, values), 1);
    keepSilence();
    EXPECT_EQ(modbus_read_registers(master, 0x0102, 1, values), -1) << "the spoiled answer";
    EXPECT_EQ(errno, EMBBADCRC);
    modbus_close(master);
    modbus_free(master);

    struct Expected {
        int station;
        const char* sender;
        const char* rest;
    };
    const std::vector<Expected> expected{
        // The request is the worked example of our Modbus RTU frames.
        {1, "master", "read 0x0102 \u00D72  01 03 01 02 00 02"},
        {1, "drive", "answer 258 259  01 03 04 01 02 01 03"},
        {1, "master", "write 0x0103 = 77  01 06 01 03 00 4D"},
        {1, "drive", "echo 0x0103 = 77  01 06 01 03 00 4D"},
        {1, "master", "write 0x0103 = 5000  01 06 01 03 13 88"},
        {1, "drive", "exception 3: illegal data value  01 86 03"},
        {2, "master", "read 0x0102 \u00D71  02 03 01 02 00 01"},
        {2, "drive", "answer 258  02 03 02 01 02"},
        {2, "master", "read 0x0102 \u00D71  02 03 01 02 00 01"},
        {2, "drive", "answer 258  02 03 02 01 02"},
    };
    double lastMs = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string line = monitor.ReadLine(10000);
        const Heard heard = ParseLine(line);
        EXPECT_EQ(heard.station, expected[i].station) << line;
        EXPECT_EQ(heard.sender, expected[i].sender) << line;
        // The bytes end with the check word: two bytes, then the verdict on the last frame only.
        EXPECT_EQ(heard.rest.rfind(expected[i].rest, 0), 0u) << line;
        const bool crcError = heard.rest.find("[CRC error]") != std::string::npos;
        EXPECT_EQ(crcError, i == expected.size() - 1) << line;
        EXPECT_EQ(heard.rest.size(), std::string(expected[i].rest).size() + 6 + (crcError ? 13 : 0)) << line;
        if (i == 0) {
            EXPECT_EQ(heard.ms, 0.0) << line;
            EXPECT_NE(line.find(" 0.000 ms"), std::string::npos) << line;
            EXPECT_NE(line.find("01 03 01 02 00 02 64 37"), std::string::npos) << line;
        }
        EXPECT_GE(heard.ms, lastMs) << line;
        lastMs = heard.ms;
    }
    monitor.Signal(SIGINT);
    EXPECT_EQ(monitor.Wait(), 0);
    EXPECT_EQ(monitor.RestOfOutput(), "") << "no frame besides the ten exchanged";
    EXPECT_EQ(tap.BytesFromListener(), 0) << "the monitor never sends";
}

TEST(LineMonitorInterop, EndsAfterTheGivenSecondsOnAQuietLine) {
    PseudoTerminal quiet;
    ASSERT_TRUE(quiet.IsValid());
    const CliRun r = RunCli({"monitor", "--port", quiet.SlavePath(), "--seconds", "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const CliRun missing = RunCli({"monitor", "--port", "/nonexistent/tty", "--seconds", "1"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot open /nonexistent/tty"), std::string::npos) << missing.err;
}

// Without --seconds the monitor ends when the line goes away, after printing what it heard.
TEST(LineMonitorInterop, EndsWhenTheLineGoesAway) {
    auto line = std::make_unique<PseudoTerminal>();
    ASSERT_TRUE(line->IsValid());
    ChildProcess monitor({kBin + "/drivedesk-cli", "monitor", "--port", line->SlavePath()});
    const std::string listening = monitor.ReadErrorLine(10000);
    ASSERT_NE(listening.find("Ctrl+C ends"), std::string::npos) << listening;
    const uint8_t request[] = {0x01, 0x03, 0x01, 0x02, 0x00, 0x02, 0x64, 0x37};
    ASSERT_TRUE(WriteAll(line->MasterFd(), request, sizeof request));
    EXPECT_NE(monitor.ReadLine(10000).find("station 1  master  read 0x0102"), std::string::npos);
    line.reset();
    EXPECT_EQ(monitor.Wait(), 0);
}
