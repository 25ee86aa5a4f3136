// Backup, restore, diff, copy and scan with drivedesk-cli against a simulated bus of several drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "files/ParametersFile.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestObservers.h"

using namespace cli_runner;
namespace fs = std::filesystem;

namespace {
// Runs the drivedesk-cli program against a simulator process that plays one or more drives, and
// judges it by exit code, standard output, standard error and the files it leaves. A test starts
// its own bus, so the values one test writes to a drive do not reach the next. The usual path is
// to back up a station, change a few values, run the command under test and then ask diff what the
// drive now holds. Exit codes carry much of the meaning: 0 done, 1 refused file or lost link, 2
// wrong usage, 3 drive refusal, 4 silence, 5 differences found.
const std::string kServo = kBin + "/DataBase/DemoServo.db";
const std::string kInverter = kBin + "/DataBase/DemoInverter.db";
// Given to both the simulator and the tool, so the two ends of the serial line agree.
const std::string kBaud = "115200";
// Generous, so that a loaded machine is not mistaken for a silent drive; only absent stations wait it out.
const std::string kTimeoutMs = "300";

// The first word of every line of out: the function code or station address it begins with.
std::vector<std::string> FirstWords(const std::string& out) {
    // A line without a space is taken whole, because find then gives npos and substr runs to the
    // end. Empty output gives an empty list.
    std::vector<std::string> words;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) words.push_back(line.substr(0, line.find(' ')));
    return words;
}

// An empty part is found in every text, so an expectation built on one would check nothing.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A bus of servo drives on a serial line, and drivedesk-cli pointed at it.
class ServoBus {
public:
    // A constructor cannot use the ASSERT macros, so a simulator that did not start is only
    // noticed when the test checks Started.
    explicit ServoBus(const std::string& stations, std::vector<std::string> faults = {})
        : sim("--serial", Extra(stations, std::move(faults))) {}

    // input is what the tool reads as the user's answer. Commands that ask before writing need
    // "y\n" here, or --yes among their arguments.
    CliRun Run(int station, const std::vector<std::string>& command, const std::string& input = "") const {
        return RunWithDatabase(kServo, station, command, input);
    }
    // The simulated drives are always built from the servo database, while the tool loads the one
    // named here. Passing the inverter database therefore gives a tool that expects other codes
    // than the drive has.
    CliRun RunWithDatabase(const std::string& database, int station, const std::vector<std::string>& command,
                           const std::string& input = "") const {
        // The station before the command is the one the tool works on. A --station after it
        // belongs to the command, as in diff, where it names the station to compare against.
        std::vector<std::string> arguments{
            "--port",   sim.path, "--baud", kBaud,       "--timeout",
            kTimeoutMs, "--db",   database, "--station", std::to_string(station)};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return RunCli(arguments, input);
    }
    // Check this first in a test: with an empty path the tool would be given no port to open.
    bool Started() const { return !sim.path.empty(); }

private:
    // Static because it runs while sim is still being constructed, when no other member may be
    // relied on. The faults go last, after the options every bus has.
    static std::vector<std::string> Extra(const std::string& stations, std::vector<std::string> faults) {
        std::vector<std::string> extra{"--stations", stations, "--db", kServo, "--baud", kBaud};
        extra.insert(extra.end(), faults.begin(), faults.end());
        return extra;
    }
    Simulator sim;
};

// Owns one fresh folder and deletes it with everything in it when the test leaves its scope,
// including an early exit by a failed ASSERT.
class TempFolder {
public:
    TempFolder() {
        // Must be a modifiable string ending in six X: mkdtemp overwrites them in place with the
        // unique name it has created.
        std::string pattern = (fs::temp_directory_path() / "drivedesk-cli-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
    fs::path path;
};

const std::vector<std::pair<std::string, std::string>> kChanges = {
    {"F00.03", "1"}, {"F01.02", "10"}, {"F02.02", "5000"}};

// Returns void because the ASSERT macros need it. A failed write marks the test as failed but
// leaves only this function, not the test that called it.
void Change(const ServoBus& bus, int station) {
    for (const auto& [code, value] : kChanges)
        ASSERT_EQ(bus.Run(station, {"write", code, value}).exitCode, 0);
}

// Read as raw bytes, so two backups can be compared exactly and the "\r\n" line ends that
// WithSecondEntry looks for are kept. A file that cannot be opened reads as empty.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary that is flushed and closed at the end of the statement, so the tool
// started next sees the whole text. Earlier content is replaced.
void SetFileText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// text with the value attribute of code's entry replaced by value, as a hand-edited file holds it.
std::string WithValue(std::string text, const std::string& code, const std::string& value) {
    // The two spaces before value are part of the search text and must match the layout the backup
    // is written in.
    const std::string entry = "FunCodeName=\"" + code + "\"  value=\"";
    const size_t at = text.find(entry);
    // A code that is not in the text leaves it unchanged, without any sign to the caller.
    if (at == std::string::npos) return text;
    // Starts just after the opening quote and replaces up to the next quote, so for F01.02 only
    // the 2100 in value="2100" goes. The new value is not escaped, so it must not hold a quote.
    const size_t begin = at + entry.size();
    return text.replace(begin, text.find('"', begin) - begin, value);
}

// text with a second entry for code after its first, in the same group.
std::string WithSecondEntry(std::string text, const std::string& code, const std::string& value,
                            int registerAddress) {
    // Finds the end of the line the first entry stands on and steps over its two characters
    // "\r\n", so the new entry begins on a line of its own. The text must hold the code, and its
    // line must end that way.
    const size_t line = text.find("\r\n", text.find("FunCodeName=\"" + code + "\"")) + 2;
    return text.insert(line, "<FunCode FunCodeName=\"" + code + "\"  value=\"" + value +
                                 "\" registeraddr=\"" + std::to_string(registerAddress) + "\" />\r\n");
}

// The differences diff finds between station 3 and file: the changed codes and nothing else shows
// that nothing was written.
std::vector<std::string> DifferingCodes(const ServoBus& bus, const std::string& file) {
    // The exit code is dropped here, and a failed diff would look like one without differences.
    // The callers expect at least one code, so such a failure cannot pass unnoticed.
    return FirstWords(bus.Run(3, {"diff", file}).out);
}
// The codes of kChanges in the order diff prints them, as the lists are compared element by
// element.
const std::vector<std::string> kChangedCodes{"F00.03", "F01.02", "F02.02"};
}  // namespace

// Goes round twice: first a restore of everything with --yes, then one of the changed codes only,
// confirmed at the prompt.
TEST(CommissioningCli, BackupThenRestoreBringsBackEveryChangedValue) {
    ServoBus bus("3");
    ASSERT_TRUE(bus.Started());
    TempFolder folder;
    const std::string file = folder.File("drive3.parameters");

    // The name is given without its extension and the file is then read as drive3.parameters, so
    // this also checks that the tool adds it.
    CliRun r = bus.Run(3, {"backup", folder.File("drive3")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ParameterSet set;
    ASSERT_TRUE(ParametersFile::Read(file, set));
    EXPECT_EQ(set.station, 3);
    EXPECT_EQ(set.deviceType, "DS200 Servo");
    EXPECT_EQ(set.dataBase, "DemoServo.db");
    // F01.02 is register 0x0102, group 1 in the high byte and index 2 in the low one. The check
    // must stop the test, since the next line dereferences the result.
    ASSERT_NE(set.Find(0x0102), nullptr);
    EXPECT_EQ(set.Find(0x0102)->value, 2100) << "F01.02 as the drive holds it, 21.00";

    Change(bus, 3);
    // Exit code 5 tells a script that differences were found, as opposed to 0 for none and 1 for a
    // failed comparison.
    r = bus.Run(3, {"diff", file});
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_EQ(FirstWords(r.out), (std::vector<std::string>{"F00.03", "F01.02", "F02.02"})) << r.out;
    // The drive's value comes first and the file's second: 10.00 was just written, 21.00 was
    // backed up.
    EXPECT_TRUE(Contains(r.out, "F01.02  Speed loop integral time 1  10.00  21.00\n")) << r.out;

    // Declined at the prompt: nothing is written.
    r = bus.Run(3, {"restore", file}, "n\n");
    // Saying no is a normal end of the command, not an error.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "3 of 74 function codes differ\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "nothing written")) << r.out;
    EXPECT_EQ(bus.Run(3, {"diff", file}).exitCode, 5);

    r = bus.Run(3, {"restore", file, "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Without --only-changed all 74 codes are written, although only three differ.
    EXPECT_TRUE(Contains(r.out, "station 3: written 74, refused 0, no answer 0, not sent 0, mismatch 0\n"))
        << r.out;
    r = bus.Run(3, {"diff", file});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");

    // The full restore has removed the differences, so they are made again for --only-changed to
    // have something to write.
    Change(bus, 3);
    r = bus.Run(3, {"restore", file, "--only-changed"}, "y\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "station 3: written 3, refused 0")) << r.out;
    EXPECT_EQ(bus.Run(3, {"read", "F01.02"}).out, "F01.02  Speed loop integral time 1  21.00\n");
}

TEST(CommissioningCli, RestoreRefusesAFileOfAnotherDeviceOrDatabase) {
    ServoBus bus("3");
    ASSERT_TRUE(bus.Started());
    TempFolder folder;
    const std::string file = folder.File("servo.parameters");
    ASSERT_EQ(bus.Run(3, {"backup", file}).exitCode, 0);
    // The copy differs from the good backup in its device type alone, so nothing else can be the
    // reason for the refusal.
    ParameterSet set;
    ASSERT_TRUE(ParametersFile::Read(file, set));
    set.deviceType = "DD300 Inverter";
    ASSERT_TRUE(ParametersFile::Write(folder.File("othertype.parameters"), set));
    // Without these changes the drive would still hold the file's values, and a restore that
    // wrongly went ahead would leave no trace for the last diff to show.
    Change(bus, 3);

    CliRun r = bus.Run(3, {"restore", folder.File("othertype.parameters"), "--yes"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Contains(r.err, "device type DD300 Inverter")) << r.err;
    // The reverse case: the file fits the drive, but the tool was started with another database
    // than the one the file names.
    r = bus.RunWithDatabase(kInverter, 3, {"restore", file, "--yes"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Contains(r.err, "the database DemoServo.db, not DemoInverter.db")) << r.err;
    EXPECT_EQ(bus.Run(3, {"diff", file}).exitCode, 5) << "nothing was written";
}

TEST(CommissioningCli, DiffAgainstDefaultsAndAnotherStation) {
    ServoBus bus("3,7");
    ASSERT_TRUE(bus.Started());
    CliRun r = bus.Run(3, {"diff", "--defaults"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "") << "a drive just reset holds its initial values";

    // Only station 3 is changed, so station 7 keeps its initial values and can be told apart from
    // it below.
    ASSERT_EQ(bus.Run(3, {"write", "F01.02", "10"}).exitCode, 0);
    r = bus.Run(3, {"diff", "--defaults"});
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_EQ(r.out, "F01.02  Speed loop integral time 1  10.00  21.00\n");

    // Station 7 is the drive and station 3 the reference, so the sides swap against the diff
    // above: the drive has 2100, shown as 21.00, and the reference 1000. Register 258 is 0x0102.
    r = bus.Run(7, {"diff", "--station", "3", "--format", "json"});
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_EQ(
        r.out,
        "{\"station\":7,\"against\":\"station 3\",\"compared\":74,\"differences\":[{\"code\":\"F01.02\","
        "\"name\":\"Speed loop integral time "
        "1\",\"register\":258,\"drive\":{\"raw\":2100,\"display\":\"21.00\"},"
        "\"reference\":{\"raw\":1000,\"display\":\"10.00\"}}],\"unread\":[]}\n");

    // The drive itself answers; only the reference station is absent, and that alone is enough for
    // exit code 4.
    r = bus.Run(3, {"diff", "--station", "9"});
    EXPECT_EQ(r.exitCode, 4) << "the other station does not answer";
}

TEST(CommissioningCli, CopyReportsEachDestination) {
    // Station 5 is silent (no drive there), station 12 refuses every write.
    ServoBus bus("3,7,12", {"--refuse-writes", "12"});
    ASSERT_TRUE(bus.Started());
    // Gives station 3 an F01.02 that station 7 does not have yet, so that the copy can be seen to
    // arrive.
    Change(bus, 3);

    // The range includes both ends, three codes in all. On silent station 5 two codes go
    // unanswered, after which the third is not sent: 2 + 1 = 3. The copy still goes on to station
    // 12, which refuses all three.
    CliRun r = bus.Run(3, {"copy", "--to", "7,5,12", "--codes", "F01.00-F01.02"});
    // Silence and refusal both occurred; silence decides the exit code. The next copy leaves
    // station 5 out and ends with 3.
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_EQ(r.out,
              "station 7: written 3, refused 0, no answer 0, not sent 0, mismatch 0\n"
              "station 5: written 0, refused 0, no answer 2, not sent 1, mismatch 0\n"
              "station 5  F01.00  Position loop gain 1  no answer\n"
              "station 5  F01.01  Speed loop gain 1  no answer\n"
              "station 5  F01.02  Speed loop integral time 1  not sent\n"
              "station 12: written 0, refused 3, no answer 0, not sent 0, mismatch 0\n"
              "station 12  F01.00  Position loop gain 1  refused (exception 3)\n"
              "station 12  F01.01  Speed loop gain 1  refused (exception 3)\n"
              "station 12  F01.02  Speed loop integral time 1  refused (exception 3)\n");
    EXPECT_EQ(bus.Run(7, {"read", "F01.02"}).out, "F01.02  Speed loop integral time 1  10.00\n");

    // Without --codes every one of the 74 codes is copied, which is what makes the comparison of
    // stations 7 and 3 below come out equal.
    r = bus.Run(3, {"copy", "--to", "7,12", "--format", "json"});
    EXPECT_EQ(r.exitCode, 3) << "a refusal without silence";
    EXPECT_TRUE(
        Contains(r.out, "{\"source\":3,\"codes\":74,\"destinations\":[{\"station\":7,\"written\":74,"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "{\"station\":12,\"written\":0,\"refused\":74,")) << r.out;
    EXPECT_EQ(bus.Run(7, {"diff", "--station", "3"}).exitCode, 0) << "station 7 now holds station 3's values";
}

// Station 7 takes and acknowledges every write, then answers no read: the values went out, only the
// read-back that would confirm them is missing, and the report says so rather than "no answer".
TEST(CommissioningCli, WritesAcknowledgedButNotReadBackAreReportedAsNotConfirmed) {
    ServoBus bus("3,7", {"--unconfirmed-writes", "7"});
    ASSERT_TRUE(bus.Started());
    TempFolder folder;
    const std::string file = folder.File("drive7.parameters");
    // The backup has to come first, since after its first write the station no longer answers a
    // read.
    ASSERT_EQ(bus.Run(7, {"backup", file}).exitCode, 0) << "station 7 answers reads until it is written";

    CliRun r = bus.Run(7, {"restore", file, "--yes"});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    // The written count holds confirmed values only, so it stays at 0 and all 74 stand under "not
    // confirmed". The reports expected in the copy test above end at "mismatch 0", without this
    // extra count.
    EXPECT_TRUE(Contains(r.out, "station 7: written 0, refused 0, no answer 0, not sent 0, mismatch 0, "
                                "not confirmed 74\n"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "F01.02  Speed loop integral time 1  written, not confirmed (read-back: no "
                                "answer)\n"))
        << r.out;

    // Both codes are sent, and neither is counted as "no answer" or "not sent", although every
    // read-back fails. The copy to silent station 5 above, by contrast, ended early.
    r = bus.Run(3, {"copy", "--to", "7", "--codes", "F01.00-F01.01"});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_EQ(r.out,
              "station 7: written 0, refused 0, no answer 0, not sent 0, mismatch 0, not confirmed 2\n"
              "station 7  F01.00  Position loop gain 1  written, not confirmed (read-back: no answer)\n"
              "station 7  F01.01  Speed loop gain 1  written, not confirmed (read-back: no answer)\n");

    // The JSON report lists the counters that are zero too, and gives the reason for the failed
    // read-back in a field apart from the outcome.
    r = bus.Run(3, {"copy", "--to", "7", "--codes", "F01.00", "--format", "json"});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_TRUE(Contains(r.out, "\"written\":0,\"refused\":0,\"noAnswer\":0,\"notSent\":0,\"mismatch\":0,"
                                "\"notConfirmed\":1,\"wrongEcho\":0,\"linkLost\":0,\"failures\":[{\"code\":"
                                "\"F01.00\",\"outcome\":\"not confirmed\",\"readBackFailure\":\"no answer\"}]"))
        << r.out;
}

// The simulator killed in the middle of a command: its end of the line is gone. That is a link failure
// (exit 1, said on standard error), not a drive that stopped answering.
class LostLine : public ::testing::Test {
protected:
    // Holds the simulator directly rather than through a ServoBus, because the tests need its
    // process in order to kill it.
    LostLine() : sim("--serial", {"--stations", "3", "--db", kServo, "--baud", kBaud}) {}

    // Returns while the tool is still running, so the test can act in the middle of the command.
    // RunCli gives back a finished run and leaves no such moment.
    std::unique_ptr<ChildProcess> StartCli(const std::vector<std::string>& command) const {
        std::vector<std::string> argv{kBin + "/drivedesk-cli", "--port", sim.path, "--baud", kBaud, "--timeout",
                                      kTimeoutMs, "--db", kServo, "--station", "3"};
        argv.insert(argv.end(), command.begin(), command.end());
        return std::make_unique<ChildProcess>(argv);
    }
    // Waits until the tool has said text on standard error, all of which is kept in err.
    bool WaitForError(ChildProcess& cli, const std::string& text) {
        // The text may arrive in pieces, so each poll adds to err and the search covers everything
        // received so far.
        return WaitFor([&] {
            err += cli.Errors();
            return Contains(err, text);
        });
    }
    // SIGKILL gives the simulator no chance to finish a reply. Waiting for the process ensures it
    // is gone, and its end of the line with it, before the test lets the tool go on.
    void KillSimulator() {
        sim.process->Signal(SIGKILL);
        sim.process->Wait();
    }

    Simulator sim;
    std::string err;
};

TEST_F(LostLine, RestoreThatLosesTheLineAtTheFirstWriteStopsAsALinkFailure) {
    ASSERT_FALSE(sim.path.empty());
    TempFolder folder;
    const std::string file = folder.File("drive3.parameters");
    // An ordinary backup while the simulator is still alive provides the file for the restore.
    ASSERT_EQ(RunCli({"--port", sim.path, "--baud", kBaud, "--timeout", kTimeoutMs, "--db", kServo, "--station",
                      "3", "backup", file})
                  .exitCode,
              0);
    // Without --yes the tool stops at its prompt, which gives a fixed point at which to kill the
    // simulator: after the question and before the first write.
    const auto restore = StartCli({"restore", file});
    ASSERT_TRUE(WaitForError(*restore, "write 74 values to station 3? [y/N]")) << err;
    KillSimulator();
    restore->WriteInput("y\n");
    restore->CloseInput();
    EXPECT_EQ(restore->Wait(), 1);
    const std::string out = restore->RestOfOutput();
    // Adds what was said after the prompt, since WaitForError stopped collecting there.
    err += restore->Errors();
    // The first write, F00.00, meets the lost line and the remaining 73 codes are not tried: 73 +
    // 1 = 74.
    EXPECT_TRUE(Contains(out, "station 3: written 0, refused 0, no answer 0, not sent 73, mismatch 0, link lost 1\n"))
        << out;
    EXPECT_TRUE(Contains(out, "F00.00  Control mode  link lost\n")) << out;
    EXPECT_TRUE(Contains(err, "drivedesk-cli: the link was lost (the line or the adapter went away); the restore "
                              "stopped\n"))
        << err;
}

TEST_F(LostLine, ScanThatLosesTheLineStopsAsALinkFailureWithTheStationsFoundSoFar) {
    ASSERT_FALSE(sim.path.empty());
    const auto scan = StartCli({"scan", "--from", "1", "--to", "20"});
    // The scan asks nothing, so it needs no input.
    scan->CloseInput();
    // Station 3 has answered and the scan is past it.
    ASSERT_TRUE(WaitForError(*scan, "scanning 4/20")) << err;
    KillSimulator();
    EXPECT_EQ(scan->Wait(), 1);
    const std::string out = scan->RestOfOutput();
    err += scan->Errors();
    EXPECT_EQ(FirstWords(out), std::vector<std::string>{"3"}) << out;
    // The station number is left out of the expected text because it depends on how far the scan
    // got before the kill.
    EXPECT_TRUE(Contains(err, "drivedesk-cli: the link was lost (the line or the adapter went away); the scan "
                              "stopped at station "))
        << err;
}

TEST(CommissioningCli, ScanFindsExactlyTheStationsThatAnswer) {
    ServoBus bus("3,7,12");
    ASSERT_TRUE(bus.Started());
    const std::vector<std::string> found{"3", "7", "12"};
    // The station given by Run has no drive here, and the scan does not need it: it goes by --from
    // and --to.
    CliRun r = bus.Run(1, {"scan", "--from", "1", "--to", "20"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FirstWords(r.out), found) << r.out;

    // An exception is an answer too: a register the drives do not have still finds them.
    r = bus.Run(1, {"scan", "--to", "8", "--register", "0x3000", "--format", "json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "{\"from\":1,\"to\":8,\"register\":12288,\"stations\":[{\"station\":3,"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "\"reply\":\"exception 2\"}")) << r.out;
    EXPECT_FALSE(Contains(r.out, "\"station\":5,")) << r.out;
}

TEST(CommissioningCli, BackupAndRestoreOverAnSlcanAdapter) {
    // ServoBus speaks only to a serial line, so this test starts the simulator itself and builds
    // its own command line, without a baud rate.
    Simulator sim("--slcan", {"--stations", "3,7", "--db", kServo});
    ASSERT_FALSE(sim.path.empty());
    TempFolder folder;
    const std::string file = folder.File("can.parameters");
    // The counterpart of ServoBus::Run for this link. The simulator's path becomes part of the
    // adapter name after "slcan:".
    const auto run = [&](int station, std::vector<std::string> command) {
        std::vector<std::string> arguments{"--link",    "can",     "--can", "slcan:" + sim.path,
                                           "--timeout", kTimeoutMs};
        arguments.insert(arguments.end(), {"--db", kServo, "--station", std::to_string(station)});
        arguments.insert(arguments.end(), command.begin(), command.end());
        return RunCli(arguments);
    };
    ASSERT_EQ(run(7, {"backup", file}).exitCode, 0);
    ASSERT_EQ(run(7, {"write", "F01.02", "10"}).exitCode, 0);
    CliRun r = run(7, {"diff", file});
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_EQ(FirstWords(r.out), std::vector<std::string>{"F01.02"});
    // F01.02 is the one code changed since the backup, so exactly one value goes out.
    r = run(7, {"restore", file, "--yes", "--only-changed"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "station 7: written 1, refused 0")) << r.out;
    EXPECT_EQ(run(7, {"diff", file}).exitCode, 0);
}

TEST(CommissioningCli, DumpAsJsonGivesEveryCodeWithRawAndDisplayValue) {
    ServoBus bus("3");
    ASSERT_TRUE(bus.Started());
    const CliRun r = bus.Run(3, {"dump", "--format", "json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // rfind from position 0 can only match at the very start, so this is a test for the beginning
    // of the output.
    EXPECT_EQ(
        r.out.rfind("{\"station\":3,\"codes\":[{\"code\":\"F00.00\",\"name\":\"Control mode\",\"register\":0,"
                    "\"raw\":0,\"display\":\"0: Position control\"},",
                    0),
        0u)
        << r.out.substr(0, 200);
    size_t codes = 0;
    // Counts the entries by their opening text. Starting again at at + 1 keeps the search from
    // finding the same entry twice.
    for (size_t at = r.out.find("{\"code\""); at != std::string::npos; at = r.out.find("{\"code\"", at + 1))
        ++codes;
    EXPECT_EQ(codes, 74u);
    EXPECT_EQ(r.out.substr(r.out.size() - 4), "}]}\n");
}

// Each entry of a file is written only when its whole text is a decimal number within its code's
// limits; one bad entry refuses the whole file before anything is sent, and each is listed.
TEST(CommissioningCli, RestoreAndDiffRefuseAFileWithABadValueAndListEveryBadEntry) {
    ServoBus bus("3");
    ASSERT_TRUE(bus.Started());
    TempFolder folder;
    const std::string good = folder.File("good.parameters");
    ASSERT_EQ(bus.Run(3, {"backup", good}).exitCode, 0);
    // The drive must differ from both files: if any of the refused commands wrote something, the
    // list of differing codes would change.
    Change(bus, 3);
    ASSERT_EQ(DifferingCodes(bus, good), kChangedCodes);

    struct BadEntry {
        const char* code;
        const char* text;
        const char* why;
    };
    // The entries also catch shortcuts in reading numbers. Cut to 16 bits, 65538 would become 2,
    // which lies within 1 to 65535, and a reader that stops at the first odd character would take
    // "2abc" as 2 and "1e3" as 1. The value 356 is 1 * 256 + 100, so its index 100 does not fit
    // the two digits of a form like 01.99.
    const std::vector<BadEntry> cases{
        {"F00.00", "abc", "not a whole number"},
        {"F00.01", "", "no value"},
        {"F00.02", "0x10", "not a whole number"},
        {"F00.04", "\u0662", "not a whole number"},  // an Arabic-Indic two
        {"F00.05", "1e3", "not a whole number"},
        {"F00.06", "2.9", "not a whole number"},
        {"F00.07", "2abc", "not a whole number"},
        {"F02.02", "65536", "above the limits 0 to 65535"},
        {"F02.03", "65538", "above the limits 1 to 65535"},
        {"F02.04", "99999999999", "above the limits 1 to 65535"},
        {"F00.03", "3", "above the limits 0 to 2"},  // past the end of its select list
        {"F01.13", "49", "below the limits 50 to 4000"},
        {"F03.10", "20001", "above the limits 10 to 20000"},
        // Within the limits as a number, not in the form the code is shown in: digit 2 where each digit
        // is 0 or 1, and group.index 01.100.
        {"F05.10", "2", "outside the limits 0 to 11111 as 00002 (Value too large!)"},
        {"F00.09", "356", "outside the limits 256 to 3939 as 01.100 (Input not fit!)"},
    };
    std::string text = FileText(good);
    for (const BadEntry& c : cases) text = WithValue(text, c.code, c.text);
    // The second entry repeats the first one's value 480, so a duplicate is refused even when the
    // two agree. F01.00 has register 256, that is 0x0100.
    text = WithSecondEntry(text, "F01.00", "480", 256);
    const std::string bad = folder.File("bad.parameters");
    SetFileText(bad, text);

    for (const std::vector<std::string>& command : {std::vector<std::string>{"restore", bad, "--yes"},
                                                    {"restore", bad, "--yes", "--only-changed"},
                                                    {"diff", bad}}) {
        const CliRun r = bus.Run(3, command);
        EXPECT_EQ(r.exitCode, 1) << command[0] << "\n" << r.out << r.err;
        // Nothing goes to standard output, not even the differences of the good entries.
        EXPECT_EQ(r.out, "") << command[0];
        for (const BadEntry& c : cases) {
            // The line break is part of the expected text, so the reason must match to its end and
            // not only begin that way.
            EXPECT_TRUE(Contains(r.err, bad + ": " + c.code + "  \"" + c.text + "\"  " + c.why + "\n"))
                << command[0] << " " << c.code << "\n"
                << r.err;
        }
        EXPECT_TRUE(Contains(r.err, bad + ": F01.00  \"480\"  a second entry for the code (the first is "
                                          "\"480\")\n"))
            << r.err;
        // 16 is the 15 cases above plus the second entry for F01.00.
        EXPECT_TRUE(Contains(r.err, bad + ": 16 bad entries; the file is refused\n")) << r.err;
    }
    EXPECT_EQ(DifferingCodes(bus, good), kChangedCodes) << "nothing was written";

    // One bad entry is enough to refuse the file.
    SetFileText(bad, WithValue(FileText(good), "F00.03", "3"));
    // Built anew from the good text, so F00.03 is the only thing wrong with this file.
    EXPECT_EQ(bus.Run(3, {"restore", bad, "--yes"}).exitCode, 1);
    EXPECT_EQ(DifferingCodes(bus, good), kChangedCodes) << "nothing was written";
}

TEST(CommissioningCli, RestoreWritesValuesAtTheirLimits) {
    ServoBus bus("3");
    ASSERT_TRUE(bus.Started());
    TempFolder folder;
    const std::string file = folder.File("limits.parameters");
    ASSERT_EQ(bus.Run(3, {"backup", file}).exitCode, 0);
    // Upper limits for F00.03, F03.10 and F02.02, the lower one for F01.13; one step further is
    // refused in the test above. The blanks around 65535 are allowed, unlike other characters
    // around a number.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"F00.03", "2"}, {"F01.13", "50"}, {"F03.10", "20000"}, {"F02.02", " 65535 "}};
    std::string text = FileText(file);
    for (const auto& [code, value] : cases) text = WithValue(text, code, value);
    SetFileText(file, text);

    const CliRun r = bus.Run(3, {"restore", file, "--yes", "--only-changed"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // All four are written under --only-changed, so each limit must differ from what the drive
    // held before.
    EXPECT_TRUE(Contains(r.out, "station 3: written 4, refused 0")) << r.out;
    EXPECT_EQ(bus.Run(3, {"read", "F00.03"}).out, "F00.03  Servo-off stop mode  2: Dynamic brake\n");
    const CliRun after = bus.Run(3, {"diff", file});
    EXPECT_EQ(after.exitCode, 0) << "the drive holds every value of the file\n" << after.out << after.err;
}

TEST(CommissioningCli, AFileWithNothingToCompareIsAnError) {
    ServoBus bus("3");
    ASSERT_TRUE(bus.Started());
    TempFolder folder;
    const std::string file = folder.File("nothing.parameters");
    // Station, device type and database fit the simulated drive, so the file is refused for its
    // content and not for its origin.
    const std::string infor =
        "<Parameters><Infor MacAddress=\"3\" DeviceType=\"DS200 Servo\" DataBase=\"DemoServo.db\"/>";
    // One file has no entry at all; the other has one the servo database does not know. Its
    // register 25344 is 99 * 256, in keeping with its code F99.00.
    const std::vector<std::pair<std::string, std::string>> files{
        {"empty", infor + "<Group GroupName=\"F00\"></Group></Parameters>"},
        {"unknown codes", infor + "<Group GroupName=\"F99\"><FunCode FunCodeName=\"F99.00\" value=\"1\" "
                                  "registeraddr=\"25344\"/></Group></Parameters>"},
    };
    for (const auto& [name, text] : files) {
        SetFileText(file, text);
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"diff", file}, {"restore", file, "--yes"}}) {
            const CliRun r = bus.Run(3, command);
            EXPECT_EQ(r.exitCode, 1) << name << " " << command[0] << "\n" << r.out << r.err;
            EXPECT_TRUE(Contains(r.err, file + ": holds no function code of " + kServo + "\n"))
                << name << " " << command[0] << "\n"
                << r.err;
        }
    }
}

// A backup that could not read every code never replaces a file; --partial writes what was read and
// names what is missing, and a partial file says so wherever it is used.
TEST(CommissioningCli, APartialBackupKeepsTheOldFileUnlessAskedAndIsMarked) {
    // The servo drive refuses to read every inverter code it does not have.
    ServoBus bus("3");
    ASSERT_TRUE(bus.Started());
    TempFolder folder;
    const std::string file = folder.File("drive3.parameters");
    ASSERT_EQ(bus.Run(3, {"backup", file}).exitCode, 0);
    // Kept as bytes, so that even a rewrite with the same values in another layout would be
    // noticed.
    const std::string complete = FileText(file);

    // Aimed at the file that already exists. The tool asks for the inverter's 362 codes and the
    // drive answers 74 of them.
    CliRun r = bus.RunWithDatabase(kInverter, 3, {"backup", file});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Contains(r.err, "read 74 of 362 function codes of station 3; nothing written, " + file +
                                    " left as it was (--partial writes the codes read)\n"))
        << r.err;
    EXPECT_EQ(FileText(file), complete);

    const std::string partialFile = folder.File("partial.parameters");
    r = bus.RunWithDatabase(kInverter, 3, {"backup", partialFile, "--partial"});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    // 362 - 74 = 288. The exit code stays 3 although a file was written, so a script can still
    // tell that the backup is incomplete.
    EXPECT_EQ(r.out, partialFile + "  74 of 362 function codes of station 3, partial: 288 missing\n");
    ParameterSet partial;
    ASSERT_TRUE(ParametersFile::Read(partialFile, partial)) << "the reader the window imports with";
    // A set, so a code held twice would make the size fall short of 74.
    std::set<std::string> held;
    for (const auto& group : partial.groups) {
        for (const auto& code : group.functionCodes) held.insert(code.functionCode);
    }
    EXPECT_EQ(held.size(), 74u);
    ASSERT_EQ(partial.missing.size(), 288u);
    EXPECT_EQ(partial.missing.front(), "F00.10");
    // No code may be both held and missing.
    for (const std::string& code : partial.missing) EXPECT_EQ(held.count(code), 0u) << code;

    // The servo's own backup with codes left out, as a partial backup of it is written.
    ParameterSet servo;
    ASSERT_TRUE(ParametersFile::Read(file, servo));
    // Only the first two entries of the group stay, yet just two codes are named missing. The
    // expected message shows that the tool counts the names in that list, not the entries absent
    // from the file.
    servo.groups[0].functionCodes.resize(2);
    servo.missing = {"F00.02", "F00.03"};
    const std::string servoPartial = folder.File("servo-partial.parameters");
    ASSERT_TRUE(ParametersFile::Write(servoPartial, servo));
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"diff", servoPartial, "--skip-missing"},
          {"restore", servoPartial, "--yes", "--skip-missing"}}) {
        // The drive was never changed, so the codes the file holds are equal on both sides and
        // diff ends with 0, not 5.
        r = bus.Run(3, command);
        EXPECT_EQ(r.exitCode, 0) << command[0] << "\n" << r.err;
        EXPECT_TRUE(Contains(
            r.err, servoPartial + " is a partial backup; it lacks 2 function codes: F00.02,F00.03\n"))
            << command[0] << "\n"
            << r.err;
    }
}

namespace {
// A restore or diff of a partial file, with or without --skip-missing, and what it must do.
struct PartialCase {
    const char* name;
    std::vector<std::string> command;  // "FILE" stands for the partial file
    int exitCode;
    // Besides "FILE" it may contain "HELD", which stands for the number of codes the partial file
    // holds.
    std::string err;                     // a line standard error must hold
    std::string out;                     // standard output, exactly
    std::vector<std::string> differing;  // the codes station 3 differs in from its complete backup afterwards
};

// Runs the one test below once for each PartialCase, with a new bus and folder each time.
class PartialFile : public ::testing::TestWithParam<PartialCase> {};

// The station's complete backup is taken, three codes are changed on the drive, and a copy of the backup
// without F00.03 names it missing. Refused, nothing reaches the drive; told to skip, the codes the file
// holds are restored and F00.03 stays as the drive holds it.
TEST_P(PartialFile, IsRefusedUnlessToldToSkipItsMissingCodes) {
    const PartialCase& c = GetParam();
    ServoBus bus("3");
    ASSERT_TRUE(bus.Started());
    TempFolder folder;
    const std::string complete = folder.File("complete.parameters");
    ASSERT_EQ(bus.Run(3, {"backup", complete}).exitCode, 0);
    ParameterSet set;
    ASSERT_TRUE(ParametersFile::Read(complete, set));
    size_t held = 0;
    for (auto& group : set.groups) {
        // Taking the entry out does not by itself mark the file as partial; the missing list set
        // below does that.
        std::erase_if(group.functionCodes, [](const auto& code) { return code.functionCode == "F00.03"; });
        // Counted after the removal, so this is the number the tool must report when told to skip.
        held += group.functionCodes.size();
    }
    set.missing = {"F00.03"};
    const std::string partial = folder.File("partial.parameters");
    ASSERT_TRUE(ParametersFile::Write(partial, set));
    Change(bus, 3);

    // A copy, because the parameter is shared and constant while the path of the file is known
    // only now.
    std::vector<std::string> command = c.command;
    for (std::string& argument : command) {
        if (argument == "FILE") argument = partial;
    }
    const CliRun r = bus.Run(3, command);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_TRUE(Contains(r.err, partial + " is a partial backup; it lacks 1 function codes: F00.03\n")) << r.err;
    std::string err = c.err;
    for (const auto& [mark, text] : std::vector<std::pair<std::string, std::string>>{
             {"FILE", partial}, {"HELD", std::to_string(held)}}) {
        // Starts from the front after each replacement and ends when no mark is left, so the text
        // put in must not contain the mark itself.
        for (size_t at = err.find(mark); at != std::string::npos; at = err.find(mark)) err.replace(at, mark.size(), text);
    }
    EXPECT_TRUE(Contains(r.err, err)) << "wanted: " << err << "\n" << r.err;
    // "*" means that standard output is not checked for this case.
    if (c.out != "*") EXPECT_EQ(r.out, c.out);
    // Compared with the complete backup, since the partial file could not show what happened to
    // F00.03. After a restore that skips it, F00.03 is the only code that still differs.
    EXPECT_EQ(DifferingCodes(bus, complete), c.differing);
}

// The name of a case becomes part of the test's name, so it must be unique and hold only letters
// and digits. Both diff cases leave all three changed codes as they are, since diff writes
// nothing; the skipping one ends with 5 because F01.02 and F02.02 still differ from the file.
INSTANTIATE_TEST_SUITE_P(
    Commands, PartialFile,
    ::testing::Values(
        PartialCase{"RestoreRefused",
                    {"restore", "FILE", "--yes"},
                    1,
                    "FILE: refused, it lacks function codes; nothing written (--skip-missing restores the codes "
                    "it holds)\n",
                    "",
                    kChangedCodes},
        PartialCase{"RestoreSkipping",
                    {"restore", "FILE", "--yes", "--skip-missing"},
                    0,
                    "restoring the HELD function codes the file holds; skipped 1: F00.03\n",
                    "*",
                    {"F00.03"}},
        PartialCase{"DiffRefused",
                    {"diff", "FILE"},
                    1,
                    "FILE: refused, it lacks function codes; nothing compared (--skip-missing compares the codes "
                    "it holds)\n",
                    "",
                    kChangedCodes},
        PartialCase{"DiffSkipping",
                    {"diff", "FILE", "--skip-missing"},
                    5,
                    "comparing the HELD function codes the file holds; skipped 1: F00.03\n",
                    "*",
                    kChangedCodes}),
    [](const ::testing::TestParamInfo<PartialCase>& info) { return std::string(info.param.name); });

TEST(CommissioningCli, SkipMissingBelongsToRestoreAndDiffOnly) {
    ServoBus bus("3");
    ASSERT_TRUE(bus.Started());
    TempFolder folder;
    // The option is turned down as wrong usage, with exit code 2, and the check below shows that
    // no backup was written in spite of it.
    const CliRun r = bus.Run(3, {"backup", folder.File("b.parameters"), "--skip-missing"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(Contains(r.err, "backup does not take --skip-missing")) << r.err;
    EXPECT_FALSE(fs::exists(folder.File("b.parameters")));
}
}  // namespace
