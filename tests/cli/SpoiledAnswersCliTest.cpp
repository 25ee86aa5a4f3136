// The commands of drivedesk-cli over a link that gives up on some exchanges: a value whose answer could
// not be trusted (answered twice, noise, another station answering) is shown as unread with its reason,
// never saved, copied or written, and the exit code says what happened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Commissioning.h"
#include "cli/ExitCodes.h"
#include "files/ParametersFile.h"
#include "tests/devicedata/TempDatabase.h"
#include "tests/support/ScriptedLink.h"

namespace {
// Runs whole command lines against scripted drives and checks the exit code, both output streams,
// the files made and the registers written. A test first sets faults by station and register, then
// calls Command, which parses the arguments, connects a client to a scripted link and captures
// what the command prints. The drives, the database and the temporary folder belong to the
// fixture, so several commands in one test share them, and a fault counts from the next command
// on. The parameterised suites repeat one scenario for different faults and output formats.
constexpr int kCodes = 8;
using Fault = ScriptedDrives::Fault;

// F00.00 to F00.07 at registers 0 to 7; the scripted drives' register r holds r, so every value shows
// which register answered.
std::string DatabaseRows() {
    // The group row carries kCodes as its count, so it must agree with the number of parameter
    // rows the loop adds.
    std::string rows = "INSERT INTO OverView VALUES (0, 'F00', 'Settings', " + std::to_string(kCodes) + ");\n";
    for (int r = 0; r < kCodes; ++r) {
        // For r = 2 the row starts with 3, 'F00.02', 2, 'Setting 2'. The code is built as F00.0
        // plus one digit, so this pattern holds for at most ten codes.
        rows += "INSERT INTO Parameter VALUES (" + std::to_string(r + 1) + ", 'F00.0" + std::to_string(r) +
                "', " + std::to_string(r) + ", 'Setting " + std::to_string(r) +
                "', 0, 65535, 0, '1', '0', '65535', '0', 2, '', '');\n";
    }
    return rows;
}

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// A file that can't be opened gives an empty text, so a search in it for an expected phrase fails
// the test.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SpoiledAnswers : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no command starts on a database
    // that did not load.
    void SetUp() override {
        database = folder.File("Settings.db").string();
        devicedata_test::CreateDatabase(database, devicedata_test::DeviceSchema() + DatabaseRows());
        std::string error;
        ASSERT_TRUE(stationDatabase.Load(database, error)) << error;
    }

    // Runs one command line (after the program's name and the database) against the scripted drives.
    Outcome Command(std::vector<std::string> arguments) {
        // The common options go in front of the test's own arguments, so a test passes just its
        // extra options, the command and what follows it.
        arguments.insert(arguments.begin(), {"drivedesk-cli", "--port", "scripted", "--db", database});
        std::vector<char*> argv;
        // The pointers lead into the strings of arguments, so that vector must not grow or change
        // until parsing is done.
        for (std::string& argument : arguments) argv.push_back(argument.data());
        CliOptions options;
        std::string error;
        // Command returns a value, and the fatal ASSERT macros work only in functions returning
        // void. After a failed parse the command therefore still runs, and the test is marked as
        // failed.
        EXPECT_TRUE(options.Parse(static_cast<int>(argv.size()), argv.data(), error)) << error;
        // Link and client are new for each command, while the faults and the record of written
        // registers stay in drives.
        ScriptedLink link(drives.Script());
        RegisterClient client(link, link.Requests(), {100, 1, true});
        // Capture starts after parsing and must be ended on both streams before returning:
        // googletest allows one capture per stream at a time, so a return in between would break
        // the next Command.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // A dump is run by the station database itself and takes its options one by one; other
        // commands go through RunCommissioningCommand with the whole option set.
        const int exitCode = options.command == "dump"
                                 ? stationDatabase.Dump(client, options.station, options.format == "json",
                                                        options.single)
                                 : RunCommissioningCommand({options, &stationDatabase, client});
        std::string out = testing::internal::GetCapturedStdout();
        std::string err = testing::internal::GetCapturedStderr();
        return {exitCode, std::move(out), std::move(err)};
    }

    // One fault is kept per station and register; a second call for the same pair replaces the
    // first.
    void Spoil(uint32_t station, uint32_t address, Fault fault) { drives.faults[{station, address}] = fault; }
    // Tells whether the register was written, not which value it got.
    bool Written(uint32_t station, uint32_t address) const { return drives.written.count({station, address}) != 0; }

    // Members are destroyed in reverse order, so the folder declared first outlasts the station
    // database loaded from a file in it.
    devicedata_test::TempFolder folder;
    std::string database;
    StationDatabase stationDatabase;
    ScriptedDrives drives;
};

// The two kinds of fault lead to different exit codes: an unreliable answer to kExitNoAnswer, a
// wrong one such as kOtherStation to kExitException.
const Fault kAnsweredTwice = ScriptedDrives::Unreliable(LineAnomaly::SecondAnswer);
const Fault kOtherStation = ScriptedDrives::WrongAnswer(AnswerMisfit::OtherStation);

// One code's answer spoiled, in a dump read in blocks or code by code, in text or JSON.
struct DumpCase {
    const char* name;
    std::vector<std::string> options;
    Fault fault;
    int exitCode;
    std::string shown;  // what the dump shows for F00.02
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// DumpCase; otherwise a case would be printed as raw bytes.
void PrintTo(const DumpCase& c, std::ostream* out) {
    *out << c.name;
}

class SpoiledDump : public SpoiledAnswers, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(SpoiledDump, ShowsTheCodeAsUnreadWithItsReason) {
    Spoil(1, 2, GetParam().fault);
    std::vector<std::string> arguments = GetParam().options;
    arguments.push_back("dump");
    const Outcome r = Command(arguments);
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
    EXPECT_NE(r.out.find(GetParam().shown), std::string::npos) << r.out;
    // The format is recognised by the first character of the output, and it selects which spelling
    // the two checks below look for.
    const bool json = r.out.rfind("{", 0) == 0;
    // Its neighbours keep their values; the spoiled code has none.
    EXPECT_NE(r.out.find(json ? "\"register\":3,\"raw\":3," : "F00.03  Setting 3  3\n"), std::string::npos) << r.out;
    // The value must be absent as well as the reason present; a dump that printed both would pass
    // the check on shown alone.
    EXPECT_EQ(r.out.find(json ? "\"register\":2,\"raw\"" : "F00.02  Setting 2  2"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Dumps, SpoiledDump,
    ::testing::Values(
        DumpCase{"AnsweredTwiceInBlocks", {}, kAnsweredTwice, kExitNoAnswer,
                 "F00.02  Setting 2  unreliable (answered more than once)\n"},
        DumpCase{"AnsweredTwiceCodeByCode", {"--single"}, kAnsweredTwice, kExitNoAnswer,
                 "F00.02  Setting 2  unreliable (answered more than once)\n"},
        DumpCase{"WrongRegisterCount", {}, ScriptedDrives::WrongAnswer(AnswerMisfit::WrongCount), kExitException,
                 "F00.02  Setting 2  wrong answer (wrong register count)\n"},
        DumpCase{"AnotherStationAnswers", {"--single"}, kOtherStation, kExitException,
                 "F00.02  Setting 2  wrong answer (answer from another station)\n"},
        DumpCase{"Json", {"--format", "json"}, kAnsweredTwice, kExitNoAnswer,
                 "\"register\":2,\"error\":\"unreliable (answered more than once)\","
                 "\"reason\":\"answered more than once\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpoiledAnswers, NoReliableAnswerOutweighsAWrongOneWhicheverComesFirst) {
    // The wrong answer sits at the lower register, so a dump that kept the first fault in register
    // order would return kExitException and fail here.
    Spoil(1, 1, kOtherStation);
    Spoil(1, 5, kAnsweredTwice);
    EXPECT_EQ(Command({"dump"}).exitCode, kExitNoAnswer);
    EXPECT_EQ(Command({"--format", "json", "dump"}).exitCode, kExitNoAnswer);
}

// A drive that ignores reads of several registers looked dead; now its codes are read one by one and the
// end of the dump says why, naming the option that avoids the block reads.
TEST_F(SpoiledAnswers, DumpOfADriveThatIgnoresBlockReadsReadsCodeByCodeAndSaysSo) {
    drives.ignoringBlockReads = {1};
    const Outcome r = Command({"dump"});
    EXPECT_EQ(r.exitCode, kExitDone) << r.err;
    for (int c = 0; c < kCodes; ++c) {
        const std::string n = std::to_string(c);
        // The line end is part of the searched text, so a longer value that merely begins with the
        // right digit does not match.
        EXPECT_NE(r.out.find("F00.0" + n + "  Setting " + n + "  " + n + "\n"), std::string::npos) << r.out;
    }
    EXPECT_NE(r.err.find("station 1 does not answer reads of several registers; its codes were read one by one "
                         "(--single asks one code per request from the start)"),
              std::string::npos)
        << r.err;
    // The drive still ignores block reads here, but with --single the notice must not appear.
    EXPECT_EQ(Command({"--single", "dump"}).err.find("does not answer reads"), std::string::npos);
}

struct BackupCase {
    const char* name;
    Fault fault;
    int exitCode;
    std::string reason;
};

void PrintTo(const BackupCase& c, std::ostream* out) {
    *out << c.name;
}

class SpoiledBackup : public SpoiledAnswers, public ::testing::WithParamInterface<BackupCase> {};

TEST_P(SpoiledBackup, RefusesWithoutPartialAndListsTheCodeAsMissingWithIt) {
    Spoil(1, 2, GetParam().fault);
    // Both runs use the same path. As the first must leave no file there, the file read further
    // down can only come from the partial run.
    const std::string file = folder.File("station1.parameters").string();
    Outcome r = Command({"backup", file});
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
    EXPECT_NE(r.err.find("F00.02  Setting 2  " + GetParam().reason), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("read 7 of 8 function codes of station 1; nothing written"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(file));

    r = Command({"backup", file, "--partial"});
    // Writing the partial file does not turn the result into a success: the exit code still
    // reports the fault.
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
    ParameterSet set;
    ASSERT_TRUE(ParametersFile::Read(file, set));
    EXPECT_EQ(set.missing, std::vector<std::string>{"F00.02"});
    // Find takes the register address, so 2 is F00.02, the code listed as missing.
    EXPECT_EQ(set.Find(2), nullptr) << "no value saved for the spoiled code";
    // Fatal, because the next line dereferences the result.
    ASSERT_NE(set.Find(3), nullptr);
    EXPECT_EQ(set.Find(3)->value, 3);
}

INSTANTIATE_TEST_SUITE_P(Backups, SpoiledBackup,
                         ::testing::Values(BackupCase{"AnsweredTwice", kAnsweredTwice, kExitNoAnswer,
                                                      "unreliable (answered more than once)"},
                                           BackupCase{"AnotherStationAnswers", kOtherStation, kExitException,
                                                      "wrong answer (answer from another station)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpoiledAnswers, CopyNeverWritesAValueReadUnreliablyFromTheSource) {
    Spoil(1, 2, kAnsweredTwice);
    const Outcome r = Command({"copy", "--to", "2"});
    EXPECT_EQ(r.exitCode, kExitNoAnswer);
    EXPECT_FALSE(Written(2, 2));
    // The neighbouring register shows that the copy did run, so the missing write to register 2 is
    // down to the spoiled read.
    EXPECT_TRUE(Written(2, 3));
    EXPECT_NE(r.err.find("F00.02  Setting 2  station 1: unreliable (answered more than once); not copied"),
              std::string::npos)
        << r.err;
    // Of the 8 codes 7 are written, and the one skipped at the source appears in none of the
    // counts. The whole output is compared, so an added count or failure line would fail the test.
    EXPECT_EQ(r.out, "station 2: written 7, refused 0, no answer 0, not sent 0, mismatch 0\n");
}

// What became of each write to the destination, in the tally and the JSON report.
struct CopyCase {
    const char* name;
    std::vector<std::string> format;
    Fault fault;
    int exitCode;
    std::vector<std::string> shown;
};

void PrintTo(const CopyCase& c, std::ostream* out) {
    *out << c.name;
}

class SpoiledCopyWrite : public SpoiledAnswers, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(SpoiledCopyWrite, ReportsEachWritesOutcome) {
    // The fault is on the destination, station 2, and none is set on station 1, so all 8 values
    // can be read and one write goes wrong.
    Spoil(2, 3, GetParam().fault);
    std::vector<std::string> arguments = GetParam().format;
    arguments.insert(arguments.end(), {"copy", "--to", "2"});
    const Outcome r = Command(arguments);
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
    for (const std::string& line : GetParam().shown) EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
}

// The text tally gains a last count for the kind of fault, so 7 written and 1 unreliable or wrong
// make up the 8 codes. The JSON row expects the code, outcome and reason as separate fields.
INSTANTIATE_TEST_SUITE_P(
    Copies, SpoiledCopyWrite,
    ::testing::Values(
        CopyCase{"UnreliableWrite",
                 {},
                 kAnsweredTwice,
                 kExitNoAnswer,
                 {"station 2: written 7, refused 0, no answer 0, not sent 0, mismatch 0, unreliable 1\n",
                  "station 2  F00.03  Setting 3  unreliable (answered more than once)\n"}},
        CopyCase{"WrongAnswerToAWrite",
                 {},
                 ScriptedDrives::WrongAnswer(AnswerMisfit::OtherRegister),
                 kExitException,
                 {"station 2: written 7, refused 0, no answer 0, not sent 0, mismatch 0, wrong answer 1\n",
                  "station 2  F00.03  Setting 3  wrong answer (echo of another register)\n"}},
        CopyCase{"Json",
                 {"--format", "json"},
                 kOtherStation,
                 kExitException,
                 {"\"linkLost\":0,\"wrongAnswer\":1,\"failures\":[{\"code\":\"F00.03\",\"outcome\":"
                  "\"wrong answer\",\"reason\":\"answer from another station\"}]}"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpoiledAnswers, RestoreReportsAnUnreliableWriteAndItsReadOnly) {
    const std::string file = folder.File("station2.parameters").string();
    // The backup is taken before the fault is set and from station 2, so the file is complete. The
    // restore then goes to station 1, where register 3 is spoiled.
    ASSERT_EQ(Command({"--station", "2", "backup", file}).exitCode, kExitDone);
    Spoil(1, 3, kAnsweredTwice);
    const Outcome r = Command({"restore", file, "--yes"});
    EXPECT_EQ(r.exitCode, kExitNoAnswer);
    // The reason is expected on both streams: with the station's number on standard error, and
    // without it in the failure list on standard output.
    EXPECT_NE(r.err.find("F00.03  Setting 3  station 1: unreliable (answered more than once)"), std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("F00.03  Setting 3  unreliable (answered more than once)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("station 1: written 7, refused 0, no answer 0, not sent 0, mismatch 0, unreliable 1\n"),
              std::string::npos)
        << r.out;
}

TEST_F(SpoiledAnswers, ReportListsTheSpoiledCodesAmongTheUnreadWithWhy) {
    Spoil(1, 2, kAnsweredTwice);
    Spoil(1, 6, kOtherStation);
    const std::string out = folder.File("report.html").string();
    const Outcome r = Command({"report", "--stations", "1", "--out", out});
    // One code is unreliable and one wrongly answered; both count as not read, and the unreliable
    // one decides the exit code.
    EXPECT_EQ(r.exitCode, kExitNoAnswer) << r.err;
    EXPECT_NE(r.out.find("2 not read"), std::string::npos) << r.out;
    // The drive did reply, so the spoiled codes must not be put down to silence.
    EXPECT_EQ(r.err.find("did not answer"), std::string::npos) << r.err;
    const std::string html = FileText(out);
    EXPECT_NE(html.find("unreliable (answered more than once)"), std::string::npos);
    EXPECT_NE(html.find("wrong answer (answer from another station)"), std::string::npos);
}
}  // namespace
