/*
 * Checks that the slcan side stays responsive when an adapter never stops sending. The line
 * splitter is tested alone with huge or endless input, then the back end and the VCI_* calls are
 * run against a thread that floods a pseudo-terminal. Calls that could hang run in their own
 * thread and are awaited with a limit, so a hang shows up as a failed check. The last test turns
 * the flood round and sends it to the simulated adapter.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "platform/CanDriver.h"
#include "platform/CanSlcanBackend.h"
#include "platform/CanSlcanCodec.h"
#include "platform/PseudoTerminal.h"
#include "platform/SerialLine.h"
#include "tests/support/SlcanLine.h"

namespace {
using Clock = std::chrono::steady_clock;
// Lies well above the 100 ms receive and well below the 60 second ones, so a receive that ends
// within it by an interrupt or a close did not simply time out.
constexpr auto kNoHang = std::chrono::seconds(10);

// Keeps a pseudo-terminal's adapter side sending one pattern as fast as the line takes it, as a broken
// adapter that never stops talking does.
class FloodingAdapter {
public:
    // The parameter is moved into the member of the same name before the thread starts; Send reads
    // the member. The pattern must not be empty, or filling the block would never end.
    explicit FloodingAdapter(std::string pattern) : pattern(std::move(pattern)) {
        sending = std::thread([this] { Send(); });
    }
    ~FloodingAdapter() {
        stop = true;
        sending.join();
    }
    std::string Path() const { return pty.SlavePath(); }

private:
    // Sends blocks of at least 4096 bytes; "Z\r" is repeated 2048 times to make one. When the line
    // takes no more, it waits up to 10 ms for room and then looks at the stop flag again.
    void Send() {
        std::string block;
        while (block.size() < 4096) block += pattern;
        while (!stop) {
            if (write(pty.MasterFd(), block.data(), block.size()) < 0) {
                pollfd pfd{pty.MasterFd(), POLLOUT, 0};
                poll(&pfd, 1, 10);
            }
        }
    }

    PseudoTerminal pty;
    std::string pattern;
    std::atomic<bool> stop{false};
    std::thread sending;
};

// Takes the lines out while counting, so the splitter has no complete line left afterwards.
size_t CountLines(CanSlcanLineSplitter& splitter) {
    std::string line;
    char end = 0;
    size_t lines = 0;
    while (splitter.Next(line, end)) ++lines;
    return lines;
}
}  // namespace

TEST(SlcanLineSplitter, TakesAMegabyteOfEmptyLinesFedAtOnce) {
    const std::string flood(1 << 20, '\r');
    CanSlcanLineSplitter splitter;
    splitter.Feed(flood.data(), flood.size());
    // An empty line counts as a line: 1 << 20 carriage returns must give 1048576 of them.
    EXPECT_EQ(CountLines(splitter), flood.size());
}

TEST(SlcanLineSplitter, KeepsLinesWholeAcrossFeedsWhileDroppingTakenOnes) {
    CanSlcanLineSplitter splitter;
    std::string line;
    char end = 0;
    // Many short lines taken between feeds, then one line split over two feeds.
    for (int i = 0; i < 10000; ++i) splitter.Feed("Z\r", 2);
    EXPECT_EQ(CountLines(splitter), 10000u);
    splitter.Feed("t1232", 5);
    // Without a line end there is nothing to hand out yet, and asking must not lose the part
    // already fed.
    EXPECT_FALSE(splitter.Next(line, end));
    splitter.Feed("0A0B\r", 5);
    ASSERT_TRUE(splitter.Next(line, end));
    EXPECT_EQ(line, "t12320A0B");
    EXPECT_FALSE(splitter.Next(line, end));
}

TEST(SlcanLineSplitter, DropsNoiseWithoutLineEndsButKeepsTheNextLine) {
    CanSlcanLineSplitter splitter;
    // One character over the limit is enough for the unfinished text to be dropped; otherwise the
    // next line would come out as the noise with Z at its end.
    const std::string noise(CanSlcanLineSplitter::kLimit + 1, 'x');
    splitter.Feed(noise.data(), noise.size());
    splitter.Feed("Z\r", 2);
    std::string line;
    char end = 0;
    ASSERT_TRUE(splitter.Next(line, end));
    EXPECT_EQ(line, "Z");
}

TEST(SlcanFlood, ReceiveKeepsItsDeadlineWhileTheLineFloodsShortLines) {
    // Empty lines, short answers and refused ones: none of them is a frame, so the receive has
    // nothing to return and only its deadline can end it.
    for (const char* pattern : {"\r", "Z\r", "x\a"}) {
        SCOPED_TRACE(pattern);
        FloodingAdapter adapter(pattern);
        CanSlcanBackend backend(adapter.Path(), 115200);
        std::string error;
        ASSERT_TRUE(backend.Open(error)) << error;
        // Declared after the back end, so at the end of the block the future waits for its task
        // before the back end is destroyed.
        auto receiving = std::async(std::launch::async, [&] {
            CanFrame frames[8];
            return backend.Receive(frames, 8, 100);
        });
        ASSERT_EQ(receiving.wait_for(kNoHang), std::future_status::ready);
        EXPECT_EQ(receiving.get(), 0);
    }
}

TEST(SlcanFlood, InterruptEndsAReceiveOnAFloodingLine) {
    FloodingAdapter adapter("\r");
    CanSlcanBackend backend(adapter.Path(), 115200);
    std::string error;
    ASSERT_TRUE(backend.Open(error)) << error;
    std::promise<void> entered;
    auto receiving = std::async(std::launch::async, [&] {
        CanFrame frames[8];
        entered.set_value();
        return backend.Receive(frames, 8, 60000);
    });
    entered.get_future().wait();
    // The signal comes just before Receive, so the interrupt may arrive before the call has begun;
    // it has to end the call then too.
    backend.Interrupt();
    ASSERT_EQ(receiving.wait_for(kNoHang), std::future_status::ready);
    EXPECT_EQ(receiving.get(), 0);
}

TEST(SlcanFlood, ClosingTheAdapterWhileItFloodsReturns) {
    FloodingAdapter adapter("\r");
    CanBackendChoice choice;
    std::string error;
    ASSERT_TRUE(CanBackendChoice::Parse("slcan:" + adapter.Path(), choice, error)) << error;
    SetCanBackendChoice(choice);
    ASSERT_EQ(VCI_OpenDevice(kCanDeviceUsbCan2, 0, 0), 1u) << CanDriverMessage();
    CanInitConfig config;
    config.timing0 = 0x01;
    config.timing1 = 0x1C;
    ASSERT_EQ(VCI_InitCAN(kCanDeviceUsbCan2, 0, 0, &config), 1u) << CanDriverMessage();
    ASSERT_EQ(VCI_StartCAN(kCanDeviceUsbCan2, 0, 0), 1u) << CanDriverMessage();
    std::atomic<bool> receiving{true};
    std::promise<void> entered;
    auto reader = std::async(std::launch::async, [&] {
        CanFrame frames[8];
        entered.set_value();
        // A receive that returns 0 ends the loop. The flood holds no frames, so that happens when
        // the device is closed.
        while (VCI_Receive(kCanDeviceUsbCan2, 0, 0, frames, 8, 60000) > 0) {
        }
        receiving = false;
    });
    entered.get_future().wait();
    // The close runs in its own thread as well, because it is the call that might not return while
    // the line floods.
    auto closing = std::async(std::launch::async, [] { return VCI_CloseDevice(kCanDeviceUsbCan2, 0); });
    ASSERT_EQ(closing.wait_for(kNoHang), std::future_status::ready);
    EXPECT_EQ(closing.get(), 1u);
    ASSERT_EQ(reader.wait_for(kNoHang), std::future_status::ready);
    EXPECT_FALSE(receiving);
}

TEST(SlcanFlood, SimulatedAdapterKeepsOnlyTheLatestCommandLines) {
    SlcanLine line;
    std::string error;
    // Opens the line directly and not through the driver, so the only commands the adapter gets
    // are those written below.
    const int fd = OpenSerialLine(line.Path(), SerialLineSettings{}, error);
    ASSERT_GE(fd, 0) << error;
    std::string noise;
    for (int i = 0; i < 20000; ++i) noise += "xyz\r";
    noise += "N\r";  // the last line: its answer tells that everything before it was read
    // The adapter refuses each noise line; its answers are read away so neither side's buffer fills.
    std::atomic<bool> draining{true};
    std::thread drain([&] {
        char answers[4096];
        while (draining) {
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, 10) > 0 && read(fd, answers, sizeof answers) <= 0) break;
        }
    });
    // The simulated adapter may take its time over 20000 lines: write with the test's own deadline.
    const auto deadline = Clock::now() + kNoHang;
    size_t sent = 0;
    while (sent < noise.size() && Clock::now() < deadline) {
        // A write may take only part of the data, so the next one continues at sent. In all there
        // are 20000 * 4 + 2 = 80002 bytes.
        const ssize_t n = write(fd, noise.data() + sent, noise.size() - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else {
            pollfd pfd{fd, POLLOUT, 0};
            poll(&pfd, 1, 10);
        }
    }
    // Kept for later, since a failed ASSERT here would leave the test with the drain thread still
    // running, and destroying a joinable thread ends the program.
    const bool written = sent == noise.size();
    std::vector<std::string> commands;
    // Shares the deadline of the write loop, so both together take at most about 10 seconds.
    while (Clock::now() < deadline) {
        commands = line.server.Commands();
        if (!commands.empty() && commands.back() == "N") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    draining = false;
    drain.join();
    // Closed only after the join, because the drain thread polls and reads this descriptor.
    close(fd);
    ASSERT_TRUE(written);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "N");
    // Of the 20001 lines sent only the newest are kept, with N as the last of them.
    EXPECT_EQ(commands.size(), SlcanServer::kKeptCommands);
}
