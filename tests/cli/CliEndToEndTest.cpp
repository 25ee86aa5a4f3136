// drivedesk-cli against drivedesk-sim, both as the user runs them.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/CliRunner.h"

namespace {
using cli_runner::CliRun;
using cli_runner::kBin;
using cli_runner::RunCli;

// These tests look at what the drive answers, so a loaded machine must not turn an answer into a resend or
// a no-answer: the simulator gets a second, not the default tenth, to answer.
const std::string kPatient = "1000";

// drivedesk-sim on a serial pseudo-terminal, logging every frame.
struct Simulator : cli_runner::Simulator {
    explicit Simulator(std::vector<std::string> extra)
        : cli_runner::Simulator("--serial", Verbose(std::move(extra))) {}
    static std::vector<std::string> Verbose(std::vector<std::string> extra) {
        extra.insert(extra.begin(), "--verbose");
        return extra;
    }
};
}  // namespace

TEST(CliEndToEnd, ReadsWritesAndReportsExceptions) {
    Simulator sim({"--limits", "0,30000"});
    ASSERT_FALSE(sim.path.empty());

    CliRun r = RunCli({"--port", sim.path, "--timeout", kPatient, "--station", "1", "read", "0x0102"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0x0102 258\n");

    r = RunCli({"--port", sim.path, "--timeout", kPatient, "--station", "1", "write", "0x0102", "150"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "0x0102 150\n");
    r = RunCli({"--port", sim.path, "--timeout", kPatient, "--station", "1", "read", "0x0101", "3"});
    EXPECT_EQ(r.out, "0x0101 257\n0x0102 150\n0x0103 259\n");

    r = RunCli({"--port", sim.path, "--timeout", kPatient, "--station", "1", "write", "0x0102", "40000"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "exception 3\n");

    r = RunCli({"--port", sim.path, "--timeout", kPatient, "read", "0x3000"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "exception 2\n");

    sim.Finish();
    EXPECT_EQ(sim.exitCode, 0) << "the simulator ends when its input closes";
}

TEST(CliEndToEnd, SilentDriveGivesNoAnswerAfterExactlyTwoFrames) {
    Simulator sim({"--silent"});
    ASSERT_FALSE(sim.path.empty());
    const CliRun r = RunCli({"--port", sim.path, "--station", "1", "read", "0x0102"});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.out, "no answer\n");
    const std::string log = sim.Finish();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_EQ(log, "rx 01 03 01 02 00 01 24 36\nrx 01 03 01 02 00 01 24 36\n");
}

TEST(CliEndToEnd, WithADeviceDatabaseNamesFunctionCodesAndDumpsTheStation) {
    const std::string db = kBin + "/DataBase/DemoInverter.db";
    Simulator sim({"--db", db, "--baud", "115200"});
    ASSERT_FALSE(sim.path.empty());

    CliRun r =
        RunCli({"--db", db, "--port", sim.path, "--timeout", kPatient, "--baud", "115200", "read", "F00.00"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "F00.00  Motor control mode  1: V/F control\n");

    r = RunCli({"--db", db, "--port", sim.path, "--timeout", kPatient, "write", "F00.00", "2"});
    EXPECT_EQ(r.out, "F00.00  Motor control mode  2: Closed-loop vector control\n");
    r = RunCli({"--db", db, "--port", sim.path, "--timeout", kPatient, "write", "F00.00", "3"});
    EXPECT_EQ(r.exitCode, 2) << "refused before sending";
    EXPECT_NE(r.err.find("Value too large!"), std::string::npos) << r.err;

    r = RunCli({"--db", db, "groups"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("F00  Basic settings", 0), 0u) << r.out;
    EXPECT_GE(std::count(r.out.begin(), r.out.end(), '\n'), 12);

    r = RunCli({"--db", db, "--port", sim.path, "--timeout", kPatient, "--station", "1", "--baud", "115200",
                "dump"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GE(std::count(r.out.begin(), r.out.end(), '\n'), 300);
    EXPECT_NE(r.out.find("F00.00  Motor control mode  2: Closed-loop vector control\n"), std::string::npos);
    EXPECT_EQ(r.out.find("ERROR"), std::string::npos);
    EXPECT_NE(r.err.find("reading 362/362"), std::string::npos) << r.err;
}

// Queued reads are matched to their answers in order: a drive of another model refuses the registers it
// does not have, and each refusal must stand beside its own function code.
TEST(CliEndToEnd, DumpAgainstAnotherModelKeepsEachAnswerWithItsFunctionCode) {
    const std::string inverter = kBin + "/DataBase/DemoInverter.db";
    Simulator sim({"--db", kBin + "/DataBase/DemoServo.db", "--baud", "115200"});
    ASSERT_FALSE(sim.path.empty());
    const CliRun r =
        RunCli({"--db", inverter, "--port", sim.path, "--timeout", kPatient, "--baud", "115200", "dump"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.out.find("\nF12.00  "), std::string::npos);
    // The servo has groups F00 to F06 only.
    const size_t f12 = r.out.find("\nF12.00  ");
    const std::string f12Line = r.out.substr(f12 + 1, r.out.find('\n', f12 + 1) - f12 - 1);
    EXPECT_NE(f12Line.find("exception 2"), std::string::npos) << f12Line;
    const size_t f00 = r.out.find("F00.00  ");
    const std::string f00Line = r.out.substr(f00, r.out.find('\n', f00) - f00);
    EXPECT_EQ(f00Line.find("exception"), std::string::npos) << f00Line;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 362);
}

TEST(CliEndToEnd, BadArgumentsExitWithUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--port", "/dev/null", "read"},
        {"--port", "/dev/null", "read", "0x0102", "11"},
        {"--port", "/dev/null", "write", "0x0102"},
        {"--port", "/dev/null", "fly"},
        {"--station", "300", "--port", "/dev/null", "read", "1"},
        {"read", "0x0102"},
        {"--port", "/dev/null", "dump"},
        {"--port", "/dev/null", "read", "F01.02"},
    };
    for (const auto& arguments : cases) {
        const CliRun r = RunCli(arguments);
        EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
    }
}

// Reading consecutive registers together must show exactly what one request per code shows, even when a
// block holds registers the drive does not have: those blocks are read again register by register.
TEST(CliEndToEnd, BlockDumpShowsWhatSingleReadsShow) {
    const std::string inverter = kBin + "/DataBase/DemoInverter.db";
    Simulator sim({"--db", kBin + "/DataBase/DemoServo.db", "--baud", "115200"});
    ASSERT_FALSE(sim.path.empty());
    const CliRun single = RunCli({"--db", inverter, "--port", sim.path, "--timeout", kPatient, "--baud",
                                  "115200", "--single", "dump"});
    const CliRun blocks =
        RunCli({"--db", inverter, "--port", sim.path, "--timeout", kPatient, "--baud", "115200", "dump"});
    EXPECT_EQ(blocks.exitCode, 3);
    EXPECT_EQ(blocks.exitCode, single.exitCode);
    EXPECT_EQ(blocks.out, single.out);
    // The servo's F01 ends at F01.15: the block F01.10 to F01.19 is refused and read again one by one.
    const size_t f0115 = blocks.out.find("\nF01.15  ");
    ASSERT_NE(f0115, std::string::npos);
    const std::string line = blocks.out.substr(f0115 + 1, blocks.out.find('\n', f0115 + 1) - f0115 - 1);
    EXPECT_EQ(line.find("exception"), std::string::npos) << line;
    EXPECT_NE(blocks.out.find("\nF01.16  "), std::string::npos);
}

TEST(CliEndToEnd, BlockDumpReadsEachRunOfConsecutiveCodesInOneRequest) {
    const std::string inverter = kBin + "/DataBase/DemoInverter.db";
    Simulator sim({"--db", inverter, "--baud", "115200"});
    ASSERT_FALSE(sim.path.empty());
    const CliRun r =
        RunCli({"--db", inverter, "--port", sim.path, "--timeout", kPatient, "--baud", "115200", "dump"});
    const std::string log = sim.Finish();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 362);
    // Thirteen groups of 16 to 40 consecutive codes, ten registers per request at most.
    size_t requests = 0;
    for (size_t at = log.find("rx "); at != std::string::npos; at = log.find("rx ", at + 1)) ++requests;
    EXPECT_EQ(requests, 42u) << log;
    EXPECT_NE(log.find("rx 01 03 00 00 00 0A "), std::string::npos) << "F00.00 to F00.09 in one request";
}
