/*
 * Runs requests along the whole road from the request queue through the USB link to a simulated
 * drive and back to an observer. The fixture installs a simulated bus, starts the exchange thread
 * and selects the USB link; each test plugs in devices, opens the link and looks at the replies
 * that reach the observer. Besides plain reads and writes it covers the choice of device, failed
 * opens, a close during a pending read, and repeated opening and closing under load.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "comm/LinkStack.h"
#include "comm/UsbLink.h"
#include "platform/UsbBus.h"
#include "sim/PlainRegisterMap.h"
#include "sim/UsbSimulatedBus.h"
#include "tests/support/TestObservers.h"

namespace {
// Linux lists one entry per thread in this directory. Names that begin with a dot are the
// directory's own links and are skipped; if it cannot be opened the result is 0.
int ThreadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(dir);
    }
    return count;
}

// The application's road over the USB link, with simulated drives plugged into a simulated bus.
class UsbLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bus has to be in place before a test opens the link, as that is where the link looks
        // for devices.
        SetUsbBus(bus);
        context.StartExchange();
        context.exchangeThread->Attach(&layer);
        context.linkType = CommParts::kUsbLink;
    }
    void TearDown() override {
        // The order matters: the observer goes first, so that no reply is delivered to it once it
        // is destroyed, then the links stop while the bus and the drives still exist. The drives
        // and the observer are declared after context and so die before it.
        context.exchangeThread->Detach(&layer);
        context.StopLinks();
        SetUsbBus(nullptr);
    }
    MessageRecord Exchange(const MessageRecord& request) {
        context.requestQueue->Put(request);
        MessageRecord reply{};
        // On a timeout the marker tag is set and the other fields stay zero, so a check on the
        // function code fails instead of reading a stale reply.
        if (!WaitFor([&] { return layer.Inbox().Get(reply); })) reply.tag = 0xDEAD;
        return reply;
    }

    std::shared_ptr<UsbSimulatedBus> bus = std::make_shared<UsbSimulatedBus>();
    LinkStack context;
    RecordingObserver layer{ThreadObserver::kServiceName};
    // Values above 30000 are refused, which the test of the refused write relies on.
    SimulatedDrive drive{{1}, std::make_unique<PlainRegisterMap>(0, 30000)};
    SimulatedDrive otherDrive{{1}, std::make_unique<PlainRegisterMap>(0, 30000)};
};
}  // namespace

TEST_F(UsbLinkTest, ReadsAndWritesTheSimulatedDrive) {
    bus->PlugIn({0x0804, 0x0201, &drive});
    UsbLink& usb = *context.usbLink;
    ASSERT_TRUE(usb.Open());
    EXPECT_EQ(&context.ActiveDevice(), &usb);
    MessageRecord reply = Exchange(MessageRecord::WriteRequest(1, 0x0185, 100));
    ASSERT_EQ(reply.function, 6u);
    EXPECT_EQ(reply.Address(), 0x0185u);
    EXPECT_EQ(reply.Value(0), 100);
    reply = Exchange(MessageRecord::ReadRequest(1, 0x0185, 1));
    ASSERT_EQ(reply.function, 3u);
    EXPECT_EQ(reply.byteCount, 2);
    EXPECT_EQ(reply.Value(0), 100);
    EXPECT_TRUE(usb.Close());
    EXPECT_FALSE(usb.IsOpen());
    // The first close ended the link, so a second one has nothing to close and says so.
    EXPECT_FALSE(usb.Close());
}

TEST_F(UsbLinkTest, OpensTheFirstOfTwoMatchingDevices) {
    bus->PlugIn({0x1234, 0x0201, &otherDrive});  // another maker's device comes first in the walk
    const size_t first = bus->PlugIn({0x0804, 0x0201, &drive});
    bus->PlugIn({0x0804, 0x0201, &otherDrive});
    // Different values in the same register reveal which drive answered.
    drive.WriteRegister(1, 0x0010, 111);
    otherDrive.WriteRegister(1, 0x0010, 222);
    ASSERT_TRUE(context.usbLink->Open());
    EXPECT_EQ(bus->OpenedPositions(), std::vector<size_t>{first});
    EXPECT_EQ(Exchange(MessageRecord::ReadRequest(1, 0x0010, 1)).Value(0), 111);
}

TEST_F(UsbLinkTest, NoMatchingDeviceOrRefusedConfigurationFailsToOpen) {
    // The second number differs from the one the link accepts, so this device is passed over.
    bus->PlugIn({0x0804, 0x0202, &drive});
    EXPECT_FALSE(context.usbLink->Open());
    // Here both numbers match, and the open fails only when the device refuses its configuration.
    bus->PlugIn({0x0804, 0x0201, &drive, /*refuseConfiguration=*/true});
    EXPECT_FALSE(context.usbLink->Open());
    EXPECT_FALSE(context.usbLink->IsOpen());
    EXPECT_EQ(context.usbLink->GetLink(), nullptr);
    // Without a link thread the device reports busy.
    EXPECT_TRUE(context.usbLink->IsBusy());
}

TEST_F(UsbLinkTest, RefusedWriteGivesNoRecord) {
    bus->PlugIn({0x0804, 0x0201, &drive});
    ASSERT_TRUE(context.usbLink->Open());
    context.requestQueue->Put(MessageRecord::WriteRequest(1, 0x0185, 40000));  // beyond the drive's limit
    const MessageRecord reply = Exchange(MessageRecord::ReadRequest(1, 0x0185, 1));
    EXPECT_EQ(reply.function, 3u);  // the first reply to arrive is the read's
    // An unwritten register of this map reads as its own address, so this also shows that 40000
    // was not stored.
    EXPECT_EQ(reply.Value(0), 0x0185);
}

TEST_F(UsbLinkTest, ClosingEndsALongReadPromptly) {
    SimFaults silent;
    silent.silent = true;
    drive.SetFaults(silent);
    bus->PlugIn({0x0804, 0x0201, &drive});
    ASSERT_TRUE(context.usbLink->Open());
    context.requestQueue->Put(MessageRecord::ReadRequest(1, 0x0185, 1));
    // Waits until the request has left, so that the close meets the read and not an idle thread.
    ASSERT_TRUE(WaitFor([&] { return bus->FramesWritten() == 1; }));  // sent: now in its 5000 ms read
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(context.usbLink->Close());
    // Well inside the read's own timeout: the read was cancelled rather than waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
}

TEST_F(UsbLinkTest, OpeningAndClosingWhileRequestsFlowLeavesNoThreadBehind) {
    bus->PlugIn({0x0804, 0x0201, &drive});
    // Taken after SetUp, so the threads of the exchange are included, but before the producer and
    // the monitor start.
    const int threadsBefore = ThreadCount();
    std::atomic<bool> producing{true};
    std::thread producer([&] {
        uint32_t address = 0;
        while (producing) {
            context.requestQueue->Put(MessageRecord::ReadRequest(1, address++ % 0x100, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::atomic<bool> polling{true};
    std::thread monitor([&] {
        while (polling) {
            {
                // The monitor asks while the other thread opens and closes the link, so it holds
                // the lock for both the choice of device and the question.
                std::lock_guard guard(context.monitorLock);
                context.ActiveDevice().IsBusy();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int round = 0; round < 15; ++round) {
        ASSERT_TRUE(context.usbLink->Open());
        MessageRecord reply;
        // A reply in each round keeps the loop from closing the link before any traffic has
        // passed.
        ASSERT_TRUE(WaitFor([&] { return layer.Inbox().Get(reply); }));
        ASSERT_TRUE(context.usbLink->Close());
    }
    producing = false;
    polling = false;
    producer.join();
    monitor.join();
    // Polled instead of read once, as the system may list a finished thread for a moment after its
    // join.
    EXPECT_TRUE(WaitFor([&] { return ThreadCount() == threadsBefore; }));
}
