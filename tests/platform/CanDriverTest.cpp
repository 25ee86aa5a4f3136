/*
 * Runs the VCI_* calls end to end, first against the back-end text parser alone, then against a
 * virtual bus, a socketcan interface that cannot be opened, and slcan adapters answering over a
 * pseudo-terminal. UseBackend sets a choice shared by the whole process, so a test makes it before
 * VCI_OpenDevice. From there the calls go in a fixed order: open, init, start, transfer, close.
 * They return 1 or a frame count on success and 0 on refusal, and CanDriverMessage gives the
 * reason.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/CanDriver.h"
#include "platform/PseudoTerminal.h"
#include "platform/SerialLine.h"
#include "tests/support/CanBusProbe.h"
#include "tests/support/SlcanLine.h"

namespace {
using Clock = std::chrono::steady_clock;

CanInitConfig ConfigFor(uint8_t timing0, uint8_t timing1) {
    CanInitConfig config;
    config.timing0 = timing0;
    config.timing1 = timing1;
    return config;
}

// Bytes 2 and 3 carry 0x0185, the register that the slcan test sets on the simulated drive, so the
// reply can be checked against a known value.
CanFrame RequestFrame() {
    return ReplyFrame(0x110401FF, {0x00, 0x00, 0x01, 0x85});
}

// Polls every millisecond for up to 3 seconds, because the adapter side may record a command after
// the driver call has returned. Only the newest command is compared, so wait for one that nothing
// else follows.
bool WaitForCommand(SlcanLine& line, const std::string& command) {
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < deadline) {
        const std::vector<std::string> commands = line.server.Commands();
        if (!commands.empty() && commands.back() == command) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Returns void because ASSERT_TRUE can only be used in a function without a result.
void UseBackend(const std::string& text) {
    CanBackendChoice choice;
    std::string error;
    ASSERT_TRUE(CanBackendChoice::Parse(text, choice, error)) << error;
    SetCanBackendChoice(choice);
}
}  // namespace

TEST(CanBackendChoice, ParsesTheThreeBackEnds) {
    CanBackendChoice choice;
    std::string error;
    ASSERT_TRUE(CanBackendChoice::Parse("socketcan:vcan3", choice, error));
    EXPECT_EQ(choice.kind, CanBackendChoice::Kind::SocketCan);
    EXPECT_EQ(choice.target, "vcan3");
    // Without a target after the kind, the interface falls back to can0.
    ASSERT_TRUE(CanBackendChoice::Parse("socketcan", choice, error));
    EXPECT_EQ(choice.target, "can0");
    ASSERT_TRUE(CanBackendChoice::Parse("slcan:/dev/ttyACM0@921600", choice, error));
    EXPECT_EQ(choice.kind, CanBackendChoice::Kind::Slcan);
    EXPECT_EQ(choice.target, "/dev/ttyACM0");
    EXPECT_EQ(choice.serialBaudRate, 921600);
    // Text gives back the form that Parse took, with the path and the rate after the @.
    EXPECT_EQ(choice.Text(), "slcan:/dev/ttyACM0@921600");
    ASSERT_TRUE(CanBackendChoice::Parse("virtual", choice, error));
    EXPECT_EQ(choice.kind, CanBackendChoice::Kind::Virtual);
    // The kind is known but the target after the colon is empty, which is refused just like an
    // unknown kind.
    EXPECT_FALSE(CanBackendChoice::Parse("slcan:", choice, error));
    EXPECT_FALSE(CanBackendChoice::Parse("pcan:1", choice, error));
    EXPECT_FALSE(error.empty());
}

TEST(CanDriver, VirtualAdapterCarriesFramesBothWays) {
    UseBackend("virtual");
    // The probe joins before the device sends anything, so the transmitted frame cannot pass it
    // by.
    CanBusProbe probe;
    ASSERT_EQ(VCI_OpenDevice(kCanDeviceUsbCan2, 0, 0), 1u);
    EXPECT_EQ(VCI_OpenDevice(kCanDeviceUsbCan2, 0, 0), 0u);  // already open
    const CanInitConfig config = ConfigFor(0x01, 0x1C);
    ASSERT_EQ(VCI_InitCAN(kCanDeviceUsbCan2, 0, 0, &config), 1u);
    ASSERT_EQ(VCI_StartCAN(kCanDeviceUsbCan2, 0, 0), 1u);

    const CanFrame out = RequestFrame();
    EXPECT_EQ(VCI_Transmit(kCanDeviceUsbCan2, 0, 0, &out, 1), 1u);
    CanFrame seen;
    ASSERT_TRUE(probe.NextFrame(seen));
    EXPECT_EQ(seen.identifier, 0x110401FFu);

    probe.Send(ReplyFrame(0x11040001, {0x00, 0x64, 0x01, 0x85}));
    probe.Send(ReplyFrame(0x11040002, {0x00, 0x65, 0x01, 0x85}));
    CanFrame in[5];
    uint32_t n = 0;
    // One receive may return only the first of the two frames, so the loop adds up the counts. If
    // the first call gives 1, the next writes at in + 1 with room for 4. The deadline ends the
    // loop when a frame is lost.
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (n < 2 && Clock::now() < deadline) n += VCI_Receive(kCanDeviceUsbCan2, 0, 0, in + n, 5 - n, 100);
    ASSERT_EQ(n, 2u);
    // The frames must come out in the order in which the probe sent them.
    EXPECT_EQ(in[0].identifier, 0x11040001u);
    EXPECT_EQ(in[1].identifier, 0x11040002u);
    EXPECT_EQ(in[1].data[1], 0x65);

    EXPECT_EQ(VCI_CloseDevice(kCanDeviceUsbCan2, 0), 1u);
    EXPECT_EQ(VCI_CloseDevice(kCanDeviceUsbCan2, 0), 0u);
    EXPECT_EQ(VCI_Transmit(kCanDeviceUsbCan2, 0, 0, &out, 1), 0u);
}

TEST(CanDriver, TwoChannelAdapterNeedsItsReferenceBeforeInit) {
    UseBackend("virtual");
    ASSERT_EQ(VCI_OpenDevice(kCanDeviceUsbCan2EU, 0, 0), 1u);
    const CanInitConfig config = ConfigFor(0x01, 0x1C);
    // A refused init leaves the device open: the same call succeeds below once the reference is
    // set, with no reopening.
    EXPECT_EQ(VCI_InitCAN(kCanDeviceUsbCan2EU, 0, 0, &config), 0u);
    uint32_t reference = 0x1C0008;
    EXPECT_EQ(VCI_SetReference(kCanDeviceUsbCan2, 0, 0, 0, &reference), 0u);  // not an adapter that takes one
    ASSERT_EQ(VCI_SetReference(kCanDeviceUsbCan2EU, 0, 0, 0, &reference), 1u);
    EXPECT_EQ(VCI_InitCAN(kCanDeviceUsbCan2EU, 0, 0, &config), 1u);
    EXPECT_EQ(VCI_StartCAN(kCanDeviceUsbCan2EU, 0, 0), 1u);
    EXPECT_EQ(VCI_CloseDevice(kCanDeviceUsbCan2EU, 0), 1u);
}

TEST(CanDriver, RefusesUnknownTypesAndUnusableTiming) {
    UseBackend("virtual");
    EXPECT_EQ(VCI_OpenDevice(5, 0, 0), 0u);
    ASSERT_EQ(VCI_OpenDevice(kCanDeviceUsbCan1, 0, 0), 1u);
    const CanInitConfig config = ConfigFor(0x00, 0x00);
    EXPECT_EQ(VCI_InitCAN(kCanDeviceUsbCan1, 0, 0, &config), 0u);
    EXPECT_NE(CanDriverMessage().find("no bit rate"), std::string::npos) << CanDriverMessage();
    // The failed init above leaves the channel uninitialised, so start is refused as well.
    EXPECT_EQ(VCI_StartCAN(kCanDeviceUsbCan1, 0, 0), 0u);  // not initialised
    CanErrorInfo info;
    EXPECT_EQ(VCI_ReadErrInfo(kCanDeviceUsbCan1, 0, 0, &info), 1u);
    EXPECT_EQ(VCI_CloseDevice(kCanDeviceUsbCan1, 0), 1u);
    // On a closed device the call returns 0 but still fills in the info, so the error code can be
    // read afterwards.
    EXPECT_EQ(VCI_ReadErrInfo(kCanDeviceUsbCan1, 0, 0, &info), 0u);
    EXPECT_EQ(info.errorCode, CanErrorInfo::kDeviceNotOpen);
}

TEST(CanDriver, MissingSocketCanInterfaceFailsToOpenAndSaysWhy) {
    UseBackend("socketcan:nosuchcan7");
    EXPECT_EQ(VCI_OpenDevice(kCanDeviceUsbCan2, 0, 0), 0u);
    // The message has to name the interface, so that a mistyped setting can be recognised from it.
    EXPECT_NE(CanDriverMessage().find("nosuchcan7"), std::string::npos) << CanDriverMessage();
}

TEST(CanDriver, ClosingWakesABlockedReceiveAtOnce) {
    UseBackend("virtual");
    ASSERT_EQ(VCI_OpenDevice(kCanDeviceUsbCan2, 0, 0), 1u);
    const CanInitConfig config = ConfigFor(0x01, 0x1C);
    ASSERT_EQ(VCI_InitCAN(kCanDeviceUsbCan2, 0, 0, &config), 1u);
    ASSERT_EQ(VCI_StartCAN(kCanDeviceUsbCan2, 0, 0), 1u);
    std::promise<void> entered;
    auto receiving = std::async(std::launch::async, [&] {
        CanFrame in[5];
        // Signalled just before the call, so the close may arrive shortly before or during the
        // receive. In both cases the receive must end long before its own 60 seconds.
        entered.set_value();
        const auto start = Clock::now();
        VCI_Receive(kCanDeviceUsbCan2, 0, 0, in, 5, 60000);
        return Clock::now() - start;
    });
    entered.get_future().wait();
    ASSERT_EQ(VCI_CloseDevice(kCanDeviceUsbCan2, 0), 1u);
    // Waiting with a limit comes before get(), which would otherwise block for as long as the
    // receive does.
    ASSERT_EQ(receiving.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_LT(receiving.get(), std::chrono::seconds(10));
}

TEST(CanDriver, SlcanAdapterGetsItsRateAndCarriesFrames) {
    SlcanLine line;
    UseBackend("slcan:" + line.Path());
    ASSERT_EQ(VCI_OpenDevice(kCanDeviceUsbCan1, 0, 0), 1u) << CanDriverMessage();
    const CanInitConfig config = ConfigFor(0x83, 0xFF);  // 80 kbit/s, not a standard slcan rate
    ASSERT_EQ(VCI_InitCAN(kCanDeviceUsbCan1, 0, 0, &config), 1u) << CanDriverMessage();
    ASSERT_EQ(VCI_StartCAN(kCanDeviceUsbCan1, 0, 0), 1u) << CanDriverMessage();
    const std::vector<std::string> commands = line.server.Commands();
    // Guards the index below: with fewer than two commands, size() - 2 would wrap round to a huge
    // number.
    ASSERT_GE(commands.size(), 2u);
    // The two timing bytes go out as hex after a small s: 0x83 and 0xFF give s83FF. Counting from
    // the end leaves out what opening the device sent earlier.
    EXPECT_EQ(commands[commands.size() - 2], "s83FF");
    EXPECT_EQ(commands.back(), "O");

    // The value 100 is 0x0064, so the reply starts with bytes 0x00 and 100, followed by the
    // register number 0x01 0x85.
    line.drive.WriteRegister(1, 0x0185, 100);
    const CanFrame out = RequestFrame();
    ASSERT_EQ(VCI_Transmit(kCanDeviceUsbCan1, 0, 0, &out, 1), 1u);
    CanFrame in[5];
    uint32_t n = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (n == 0 && Clock::now() < deadline) n = VCI_Receive(kCanDeviceUsbCan1, 0, 0, in, 5, 100);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(in[0].identifier, 0x11040001u);
    EXPECT_EQ(in[0].data[0], 0x00);
    EXPECT_EQ(in[0].data[1], 100);
    EXPECT_EQ(in[0].data[2], 0x01);
    EXPECT_EQ(in[0].data[3], 0x85);
    EXPECT_EQ(VCI_CloseDevice(kCanDeviceUsbCan1, 0), 1u);
    EXPECT_TRUE(WaitForCommand(line, "C"));
}

// An slcan adapter that is slow to answer one command: it answers "C" (close, refused on a closed
// channel) only after the driver has stopped waiting, and every other command at once.
class SlowCloseAdapter {
public:
    // Works out to 1500 / 2 = 750 ms.
    static constexpr int kCloseAnswerMs = 3 * 500 / 2;  // well past the driver's wait for an answer

    SlowCloseAdapter() {
        serving = std::thread([this] { Serve(); });
    }
    // The thread uses the pseudo-terminal, so it must be joined before the members are destroyed.
    // It sees the flag after at most one 10 ms poll, or once a delayed close answer is written.
    ~SlowCloseAdapter() {
        stop = true;
        serving.join();
    }
    const std::string& Path() const { return pty.SlavePath(); }

private:
    // Handles one command at a time. Commands that arrive during the delay wait in the
    // pseudo-terminal, so the late refusal is written ahead of their answers.
    void Serve() {
        std::string line;
        while (!stop) {
            pollfd pfd{pty.MasterFd(), POLLIN, 0};
            if (poll(&pfd, 1, 10) <= 0) continue;
            char c = 0;
            if (read(pty.MasterFd(), &c, 1) != 1) continue;
            if (c != '\r') {
                line.push_back(c);
                continue;
            }
            if (line.empty()) continue;
            if (line == "C") {
                std::this_thread::sleep_for(std::chrono::milliseconds(kCloseAnswerMs));
                // In slcan a bell character means refused and a carriage return means accepted.
                WriteAll(pty.MasterFd(), "\a", 1);
            } else {
                WriteAll(pty.MasterFd(), "\r", 1);
            }
            line.clear();
        }
    }

    PseudoTerminal pty;
    std::atomic<bool> stop{false};
    std::thread serving;
};

// The late answer to the close that opening sends first must not pass for the answer to the bit rate.
TEST(CanDriver, SlcanAnswerThatComesAfterTheWaitIsNotTakenForTheNextCommands) {
    SlowCloseAdapter adapter;
    UseBackend("slcan:" + adapter.Path());
    ASSERT_EQ(VCI_OpenDevice(kCanDeviceUsbCan1, 0, 0), 1u) << CanDriverMessage();
    const CanInitConfig config = ConfigFor(0x83, 0xFF);
    // The refusal of the close may still be on its way when the bit rate is sent. Were it taken as
    // the answer to s83FF, this init would fail although the adapter accepts the rate.
    EXPECT_EQ(VCI_InitCAN(kCanDeviceUsbCan1, 0, 0, &config), 1u) << CanDriverMessage();
    EXPECT_EQ(VCI_StartCAN(kCanDeviceUsbCan1, 0, 0), 1u) << CanDriverMessage();
    EXPECT_EQ(VCI_CloseDevice(kCanDeviceUsbCan1, 0), 1u);
}
