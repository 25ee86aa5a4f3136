/*
 * Checks that stopping a simulator server ends its serving loop promptly while an answer is still
 * being held back. Each test serves the master side of a pseudo-terminal on a second thread and
 * sends a read request through the slave side. It stops the server only once the request is known
 * to have arrived, then requires the loop to end within a limit.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/PseudoTerminal.h"
#include "platform/SerialLine.h"
#include "protocol/ModbusRtu.h"
#include "sim/PlainRegisterMap.h"
#include "sim/SerialServer.h"
#include "sim/SlcanServer.h"

namespace {
using Clock = std::chrono::steady_clock;
// Must stay well below the 60 s answer delay, or a server that waited the delay out would pass
// too.
constexpr auto kNoHang = std::chrono::seconds(10);

// Makes the drive hold every answer for a minute.
void MakeSlow(SimulatedDrive& drive) {
    SimFaults faults;
    faults.extraDelayMs = 60000;
    drive.SetFaults(faults);
}

// Stops a server when a failed assertion leaves the test early, so its serving thread can be joined.
template <typename Server>
struct StopOnExit {
    Server& server;
    // The future from std::async blocks in its destructor until Serve returns. This guard is
    // therefore declared after the future, so that it is destroyed first. On the normal path Stop
    // runs twice.
    ~StopOnExit() { server.Stop(); }
};

template <typename Condition>
bool PollUntil(Condition condition) {
    const auto deadline = Clock::now() + kNoHang;
    while (Clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}
}  // namespace

TEST(SimulatorStop, SerialServerStopsWithoutWaitingOutTheAnswerDelay) {
    PseudoTerminal pty;
    SimulatedDrive drive({1}, std::make_unique<PlainRegisterMap>(0, 1000));
    MakeSlow(drive);
    SerialServer server(pty.MasterFd(), drive, {});
    auto serving = std::async(std::launch::async, [&] { server.Serve(); });
    StopOnExit<decltype(server)> stopOnExit{server};
    std::string error;
    const int fd = OpenSerialLine(pty.SlavePath(), SerialLineSettings{}, error);
    ASSERT_GE(fd, 0) << error;
    // Station 1, function 3, address 0x0102, one register; the CRC makes it eight bytes.
    std::vector<uint8_t> request{1, 3, 0x01, 0x02, 0, 1};
    ModbusRtu::AppendCrc(request);
    ASSERT_TRUE(WriteAll(fd, request.data(), request.size()));
    // Without this wait Stop could come before the request, and no answer would be pending.
    ASSERT_TRUE(PollUntil([&] { return server.RequestsReceived() == 1; }));
    server.Stop();
    EXPECT_EQ(serving.wait_for(kNoHang), std::future_status::ready);
    close(fd);
}

TEST(SimulatorStop, SlcanServerStopsWithoutWaitingOutTheAnswerDelay) {
    PseudoTerminal pty;
    SimulatedDrive drive({1}, std::make_unique<PlainRegisterMap>(0, 1000));
    MakeSlow(drive);
    SlcanServer server(pty.MasterFd(), drive);
    auto serving = std::async(std::launch::async, [&] { server.Serve(); });
    StopOnExit<decltype(server)> stopOnExit{server};
    std::string error;
    const int fd = OpenSerialLine(pty.SlavePath(), SerialLineSettings{}, error);
    ASSERT_GE(fd, 0) << error;
    // The T line holds identifier 110401FF, length 4 and data 00 00 01 02.
    const std::string lines = "S5\rO\rT110401FF400000102\r";  // open at 250 kbit/s, then a read of 0x0102
    ASSERT_TRUE(WriteAll(fd, lines.data(), lines.size()));
    // The frame is acknowledged before the drive's answer is held back.
    std::string seen;
    // Text is gathered across reads because the acknowledgement may arrive in pieces or behind
    // other replies.
    ASSERT_TRUE(PollUntil([&] {
        char chunk[64];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) seen.append(chunk, static_cast<size_t>(n));
        return seen.find("Z\r") != std::string::npos;
    }));
    server.Stop();
    EXPECT_EQ(serving.wait_for(kNoHang), std::future_status::ready);
    close(fd);
}
