// drivedesk-cli against a drive whose answers come after the link's timeout: every value read one register
// at a time must be the value of the register asked, however late the drive answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/ParametersFile.h"
#include "tests/devicedata/TempDatabase.h"
#include "tests/support/CliRunner.h"

using namespace cli_runner;

namespace {
constexpr int kCodes = 8;
// The timeout the link waits before it resends; the drive's answers come later than that. Two resends
// leave a loaded machine room before a late answer turns into no answer at all.
const std::vector<std::string> kLink{"--baud", "115200", "--timeout", "100", "--resend", "2"};

// A database of kCodes function codes F00.00 to F00.07 at registers 0 to 7; without a database of its
// own, the simulator's register r holds r, so every value shows which register answered.
std::string DatabaseRows() {
    std::string rows =
        "INSERT INTO OverView VALUES (0, 'F00', 'Settings', " + std::to_string(kCodes) + ");\n";
    for (int r = 0; r < kCodes; ++r) {
        const std::string code = "F00.0" + std::to_string(r);
        rows += "INSERT INTO Parameter VALUES (" + std::to_string(r + 1) + ", '" + code + "', " +
                std::to_string(r) + ", 'Setting " + std::to_string(r) +
                "', 0, 65535, 0, '1', '0', '65535', '0', 2, '', '');\n";
    }
    return rows;
}

class LateDrive : public ::testing::Test {
protected:
    void SetUp() override {
        database = folder.File("Settings.db").string();
        devicedata_test::CreateDatabase(database, devicedata_test::DeviceSchema() + DatabaseRows());
    }
    void Start(std::vector<std::string> faults) {
        faults.insert(faults.end(), {"--baud", "115200", "--stations", "1,2"});
        sim = std::make_unique<Simulator>("--serial", faults);
        ASSERT_FALSE(sim->path.empty());
    }
    CliRun Run(int station, const std::vector<std::string>& command) const {
        std::vector<std::string> arguments{"--port", sim->path,   "--db",
                                           database, "--station", std::to_string(station)};
        arguments.insert(arguments.end(), kLink.begin(), kLink.end());
        arguments.insert(arguments.end(), command.begin(), command.end());
        return RunCli(arguments);
    }
    // "F00.0r  Setting r  r" for every register r from first, as dump prints them.
    static std::string DumpLines(int first = 0) {
        std::string lines;
        for (int r = first; r < kCodes; ++r) {
            const std::string n = std::to_string(r);
            lines += "F00.0" + n + "  Setting " + n + "  " + n + "\n";
        }
        return lines;
    }

    devicedata_test::TempFolder folder;
    std::string database;
    std::unique_ptr<Simulator> sim;
};
}  // namespace

TEST_F(LateDrive, EveryAnswerLateDumpsAndBacksUpTheValueOfEachRegister) {
    Start({"--delay", "150"});
    CliRun r = Run(1, {"--single", "dump"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, DumpLines());

    // A second program on the same line: the first left no late answer behind for it.
    const std::string file = folder.File("station1.parameters").string();
    r = Run(1, {"backup", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ParameterSet set;
    ASSERT_TRUE(ParametersFile::Read(file, set));
    for (int address = 0; address < kCodes; ++address) {
        const auto* entry = set.Find(address);
        ASSERT_NE(entry, nullptr) << address;
        EXPECT_EQ(entry->value, address) << "F00.0" << address;
    }
}

TEST_F(LateDrive, OneLateAnswerDuringACopyShiftsNoValue) {
    // The third answer (F00.02 of the source) comes late, every other in time.
    Start({"--delay", "20", "--late-answer", "3=130"});
    CliRun r = Run(1, {"copy", "--to", "2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "station 2: written " + std::to_string(kCodes) +
                         ", refused 0, no answer 0, not sent 0, mismatch 0\n");
    r = Run(2, {"--single", "dump"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, DumpLines());
}
