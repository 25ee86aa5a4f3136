// drivedesk-cli over the CAN and USB links, against drivedesk-sim as an slcan adapter and against the
// drive it runs in process.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/CliRunner.h"

namespace {
using cli_runner::CliRun;
using cli_runner::kBin;
using cli_runner::RunCli;
const std::string kDatabase = kBin + "/DataBase/DemoInverter.db";

// drivedesk-sim --slcan: the adapter's pseudo-terminal is on its first line.
struct SlcanSimulator : cli_runner::Simulator {
    explicit SlcanSimulator(std::vector<std::string> extra = {})
        : cli_runner::Simulator("--slcan", std::move(extra)) {}
};
}  // namespace

TEST(CanCli, ReadsAndWritesThroughTheSimulatorsSlcanAdapter) {
    SlcanSimulator sim({"--limits", "0,30000"});
    ASSERT_FALSE(sim.path.empty());
    const std::string can = "slcan:" + sim.path;

    CliRun r = RunCli({"--link", "can", "--can", can, "write", "0x0102", "4321"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0x0102 4321\n");
    r = RunCli({"--link", "can", "--can", can, "read", "0x0102"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0x0102 4321\n");
    // Another adapter model at a rate slcan has no short command for.
    r = RunCli({"--link", "can", "--can", can, "--adapter", "USBCAN1", "--can-rate", "80", "read", "0x0102"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0x0102 4321\n");
    // The drive's error answer to a refused value names no exception code.
    r = RunCli({"--link", "can", "--can", can, "write", "0x0102", "40000"});
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_EQ(r.err, "refused\n");
    // The CAN link reads one register per request.
    r = RunCli({"--link", "can", "--can", can, "read", "0x0102", "2"});
    EXPECT_EQ(r.exitCode, 2);
}

TEST(CanCli, DumpsAStationWithADeviceDatabaseOverSlcan) {
    SlcanSimulator sim({"--db", kDatabase});
    ASSERT_FALSE(sim.path.empty());
    const CliRun r = RunCli({"--link", "can", "--can", "slcan:" + sim.path, "--db", kDatabase, "dump"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GE(std::count(r.out.begin(), r.out.end(), '\n'), 300);
    EXPECT_NE(r.out.find("F00.00  Motor control mode  1: V/F control\n"), std::string::npos);
}

TEST(CanCli, VirtualBusRunsTheDriveInProcess) {
    CliRun r = RunCli({"--link", "can", "--can", "virtual", "read", "0x0200"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0x0200 512\n");
    r = RunCli({"--link", "can", "--can", "virtual", "--adapter", "USBCAN_2E_U", "--can-rate", "500", "write",
                "0x0200", "77"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0x0200 77\n");
    r = RunCli({"--link", "can", "--can", "virtual", "--db", kDatabase, "read", "F00.00"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "F00.00  Motor control mode  1: V/F control\n");
}

TEST(CanCli, SimulatedUsbDriveInProcess) {
    const CliRun r = RunCli({"--link", "usb", "--usb", "sim", "--db", kDatabase, "read", "F00.00"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "F00.00  Motor control mode  1: V/F control\n");
}

TEST(CanCli, BadLinkOptionsAndMissingAdapters) {
    EXPECT_EQ(RunCli({"--link", "bus", "read", "1"}).exitCode, 2);
    EXPECT_EQ(RunCli({"--link", "can", "--can", "pcan:0", "read", "1"}).exitCode, 2);
    EXPECT_EQ(RunCli({"--link", "can", "--adapter", "USBCAN9", "read", "1"}).exitCode, 2);
    const CliRun r = RunCli({"--link", "can", "--can", "slcan:/nonexistent/tty", "read", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("/nonexistent/tty"), std::string::npos) << r.err;
}
