// drivedesk-cli report against three simulated inverters, two codes changed on station 2.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "tests/devicedata/TempDatabase.h"
#include "tests/support/CliRunner.h"

using namespace cli_runner;
namespace fs = std::filesystem;

namespace {
// Both the simulator and the CLI normally get this same database, so names, limits and defaults
// agree at both ends. ValuesBeyondTheLimits gives the simulator a changed copy instead, to make
// the two disagree.
const std::string kInverter = kBin + "/DataBase/DemoInverter.db";
const std::string kBaud = "115200";

// Each object makes a directory of its own and removes it with everything inside when it goes out
// of scope, so paths from File() are good only while the object lives.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the six X characters in place, which is why the pattern is a
        // modifiable string passed through data().
        std::string pattern = (fs::temp_directory_path() / "drivedesk-report-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
    fs::path path;
};

// Reads bytes unchanged, with no newline translation. A file that cannot be opened gives "", so a
// missing report shows up as failed text searches in the tests.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The function codes listed in each station's section of a report, station by station.
std::vector<std::vector<std::string>> CodesPerStation(const std::string& html) {
    std::vector<std::vector<std::string>> stations;
    // One pattern matches either a heading or a code row, so the matches come in document order.
    // Group 1 takes part only for a row: a heading opens a new list and a row joins the latest
    // one. Heading, heading, F00.01, F00.05, heading gives {}, {F00.01, F00.05}, {}, so a station
    // without changes still keeps its place.
    const std::regex row("<h2[^>]*>|<tr><td>(F\\d\\d\\.\\d\\d)</td>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), row); it != std::sregex_iterator(); ++it) {
        // back() needs a list to exist, so a heading must come before the first code row.
        if ((*it)[1].matched) stations.back().push_back((*it)[1]);
        else stations.emplace_back();
    }
    return stations;
}

// What pdfinfo says of a file, or "" when it cannot read it.
std::string PdfInfo(const std::string& path) {
    std::string text;
    if (FILE* pipe = popen(("pdfinfo '" + path + "' 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
        // A non-zero status, also what the shell returns when pdfinfo is not installed, discards
        // whatever text was already collected.
        if (pclose(pipe) != 0) return "";
    }
    return text;
}

// The simulator lives as long as this object, so a value written by one Run is still held by the
// drive in the next. The report tests rely on that.
class InverterBus {
public:
    InverterBus() : sim("--serial", {"--stations", "1,2,3", "--db", kInverter, "--baud", kBaud}) {}
    CliRun Run(int station, const std::vector<std::string>& command) const {
        // Link options and the station come first and the command last. A report names its
        // stations itself through --stations, whatever station is passed here.
        std::vector<std::string> arguments{"--port", sim.path,  "--baud",    kBaud,
                                           "--timeout", "300", "--db", kInverter, "--station", std::to_string(station)};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return RunCli(arguments);
    }
    Simulator sim;
};
}  // namespace

TEST(ReportCli, ListsExactlyTheChangedCodesOfEachStationInHtmlAndPdf) {
    InverterBus bus;
    ASSERT_FALSE(bus.sim.path.empty());
    // Both values differ from the defaults, 50.00 and 0. They are written in the opposite order to
    // the one expected in the report, so the listing cannot simply follow the order of writing.
    ASSERT_EQ(bus.Run(2, {"write", "F00.05", "30.00"}).exitCode, 0);
    ASSERT_EQ(bus.Run(2, {"write", "F00.01", "2"}).exitCode, 0);
    TempFolder folder;

    const std::string html = folder.File("report.html");
    CliRun r = bus.Run(1, {"report", "--stations", "1,2,3", "--out", html});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("station 3: reading"), std::string::npos) << "progress on standard error";
    const std::string text = FileText(html);
    EXPECT_EQ(CodesPerStation(text),
              (std::vector<std::vector<std::string>>{{}, {"F00.01", "F00.05"}, {}}));
    // The cells run code, name, value held, default: 30.00 Hz was written above and 50.00 Hz is
    // the default.
    EXPECT_NE(text.find("<td>F00.05</td><td>Keypad set frequency</td><td>30.00 Hz</td><td>50.00 Hz</td>"),
              std::string::npos);
    EXPECT_NE(text.find("<td>2: Communication</td><td>0: Keypad</td>"), std::string::npos);
    EXPECT_NE(text.find("over serial " + bus.sim.path + ", 115200 baud, parity N"), std::string::npos);
    // The folder must hold one entry, report.html. This has to be checked before the PDF is
    // written to the same folder.
    EXPECT_TRUE(fs::is_directory(folder.path) && std::distance(fs::directory_iterator(folder.path), {}) == 1)
        << "no temporary file left beside the report";

    const std::string pdf = folder.File("report.pdf");
    r = bus.Run(1, {"report", "--stations", "1,2,3", "--out", pdf, "--language", "cn"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string info = PdfInfo(pdf);
    std::smatch pages;
    // Must be an ASSERT, since the next step converts the captured page count and std::stoi throws
    // on empty text.
    ASSERT_TRUE(std::regex_search(info, pages, std::regex("Pages:\\s+(\\d+)"))) << info;
    EXPECT_GE(std::stoi(pages[1]), 3) << "a page per station at least";
    EXPECT_NE(info.find("A4"), std::string::npos) << info;
}

// Station 9 is not among the simulated 1, 2 and 3. The run ends with exit code 4, yet the report
// is still written, with the station's codes marked as unanswered.
TEST(ReportCli, AnAbsentStationIsReportedUnreadAndSaysNoAnswer) {
    InverterBus bus;
    ASSERT_FALSE(bus.sim.path.empty());
    TempFolder folder;
    const std::string html = folder.File("report.html");
    const CliRun r = bus.Run(1, {"report", "--stations", "3,9", "--out", html});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    const std::string text = FileText(html);
    EXPECT_NE(text.find("Station 9"), std::string::npos);
    EXPECT_NE(text.find("<td>F00.00</td><td>Motor control mode</td><td>no answer</td>"), std::string::npos);
}

TEST(ReportCli, RefusesBadArgumentsBeforeOpeningTheLink) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {{"report", "--out", "r.html"}, "report needs --stations"},
             {{"report", "--stations", "1", "--out", "r.txt"}, "FILE.html or FILE.pdf"},
             {{"report", "--stations", "1,x", "--out", "r.html"}, "bad --stations"},
             {{"report", "--stations", "1", "--out", "r.pdf", "--language", "de"}, "bad --language"}}) {
        // The port does not exist, so getting the argument's own message and exit code 2 shows
        // that the arguments were checked before the port mattered.
        std::vector<std::string> arguments{"--port", "/nonexistent", "--db", kInverter};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const CliRun r = RunCli(arguments);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

namespace {
// The inverter's database with two codes the drive holds beyond what the window's database allows:
// F00.05 at 65535 (its limits 0 to 50000) and the select-list code F00.01 at 9 (three entries).
std::string DriveBeyondLimitsSql() {
    std::string sql = devicedata_test::DeviceSchema() + FileText(DRIVEDESK_SQL_DIR "/DemoInverter.sql");
    // Changes the first occurrence only and tells whether there was one.
    const auto replace = [&sql](const std::string& from, const std::string& to) {
        const size_t at = sql.find(from);
        if (at != std::string::npos) sql.replace(at, from.size(), to);
        return at != std::string::npos;
    };
    // The maximum and the default are both raised to 65535. The simulator starts from the
    // defaults, so the drive holds the value without any write.
    const bool frequency = replace("'F00.05', 5, 'Keypad set frequency', 0, 50000, 5000,",
                                   "'F00.05', 5, 'Keypad set frequency', 0, 65535, 65535,");
    const bool source = replace("'F00.01', 1, 'Run command source', 0, 2, 0,", "'F00.01', 1, 'Run command source', 0, 9, 9,");
    // Empty text when either row was not found, so the test stops at its ASSERT instead of running
    // against an unchanged drive.
    return frequency && source ? sql : std::string();
}

struct BeyondCase {
    const char* name;
    std::vector<std::string> command;  // after --db and --station
    std::vector<std::string> shown;    // texts the output (file or standard output) holds
};

class ValuesBeyondTheLimits : public ::testing::TestWithParam<BeyondCase> {};

// The simulator runs on the changed database while the CLI keeps kInverter, so the drive answers
// with numbers the CLI's own limits and list do not cover.
TEST_P(ValuesBeyondTheLimits, ShowTheRawNumberTheDriveHoldsMarked) {
    const BeyondCase& c = GetParam();
    devicedata_test::TempFolder folder;
    const std::string sql = DriveBeyondLimitsSql();
    ASSERT_FALSE(sql.empty()) << "the rows to change were not found";
    const std::string driveDatabase = folder.File("Beyond.db").string();
    devicedata_test::CreateDatabase(driveDatabase, sql);
    Simulator sim("--serial", {"--stations", "1", "--db", driveDatabase, "--baud", kBaud});
    ASSERT_FALSE(sim.path.empty());

    const std::string out = folder.File("report.html").string();
    std::vector<std::string> arguments{"--port", sim.path, "--baud", kBaud, "--timeout", "300",
                                       "--db",   kInverter, "--station", "1"};
    // The cases are built before the temporary folder exists, so they carry the word OUT, replaced
    // here by the real path.
    for (const std::string& argument : c.command) arguments.push_back(argument == "OUT" ? out : argument);
    const CliRun r = RunCli(arguments);
    // Only the report cases create the file; dump and diff are judged by their standard output.
    const std::string shown = fs::exists(out) ? FileText(out) : r.out;
    EXPECT_NE(r.exitCode, 1) << r.err;
    for (const std::string& text : c.shown) EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
    EXPECT_EQ(shown.find("DataBase ERROR"), std::string::npos) << shown;
}

// 65535 must appear as the raw number, not scaled to 655.35, because it lies above 50000. Likewise
// 9 has no entry in a list that ends at 2. The JSON case expects the number in raw and the marked
// text in display.
INSTANTIATE_TEST_SUITE_P(
    Commands, ValuesBeyondTheLimits,
    ::testing::Values(
        BeyondCase{"EnglishReport",
                   {"report", "--stations", "1", "--out", "OUT"},
                   {"<td>F00.05</td><td>Keypad set frequency</td><td>65535 (outside 0-50000)</td><td>50.00 Hz</td>",
                    "<td>F00.01</td><td>Run command source</td><td>9 (not in the list)</td><td>0: Keypad</td>"}},
        BeyondCase{"ChineseReport",
                   {"report", "--stations", "1", "--out", "OUT", "--language", "cn"},
                   {"<td>65535（超出范围 0-50000）</td>", "<td>9（不在列表中）</td>"}},
        BeyondCase{"Dump", {"dump"}, {"65535 (outside 0-50000)", "9 (not in the list)"}},
        BeyondCase{"DiffWithTheDefaults", {"diff", "--defaults"},
                   {"65535 (outside 0-50000)  50.00", "9 (not in the list)  0: Keypad"}},
        BeyondCase{"DumpAsJson", {"--format", "json", "dump"},
                   {"\"raw\":65535,\"display\":\"65535 (outside 0-50000)\""}}),
    [](const ::testing::TestParamInfo<BeyondCase>& info) { return std::string(info.param.name); });
}  // namespace
