/*
 * Checks how the command line of the commissioning commands is parsed, without starting the tool
 * or a drive. Each case goes through one parameterised test, which builds an argument array, has
 * CliOptions parse it and compares the outcome. Accepted options are flattened into one line of
 * text by Summary and must match it exactly; for a refusal, part of the error text is enough. A
 * new case therefore needs only a new entry in the list at the end.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/CliOptions.h"

namespace {
struct OptionsCase {
    const char* name;
    std::vector<std::string> arguments;
    bool accepted;
    std::string summary;  // of the parsed options when accepted; part of the error when refused
};

// GoogleTest finds this function by the type of its argument and prints the case's name in
// messages; without it the struct would be shown as raw bytes.
void PrintTo(const OptionsCase& c, std::ostream* os) {
    *os << c.name;
}

// Optional parts are added only when they are set, so an option that was switched on by mistake
// lengthens the line and fails the exact comparison.
std::string Summary(const CliOptions& o) {
    const CommissioningOptions& c = o.commissioning;
    std::ostringstream s;
    s << o.command << " format=" << o.format << " timeout=" << o.timeoutMs << " file=" << c.file;
    if (c.yes) s << " yes";
    if (c.onlyChanged) s << " only-changed";
    if (c.againstDefaults) s << " defaults";
    // 0 stands for no other station given.
    if (c.otherStation != 0) s << " other=" << c.otherStation;
    if (!c.destinations.empty()) {
        s << " to=";
        for (int d : c.destinations) s << d << ";";
    }
    if (!c.codes.empty()) s << " codes=" << c.codes;
    if (o.command == "scan") s << " scan=" << c.scanFrom << ".." << c.scanTo << "@" << c.scanRegister;
    return s.str();
}

class CommissioningOptionsParse : public testing::TestWithParam<OptionsCase> {};

TEST_P(CommissioningOptionsParse, AcceptsOrRefuses) {
    std::vector<std::string> words{"drivedesk-cli"};
    // The program name stays in front, as in a real argument array. The words must all be in place
    // before the pointers to them are taken below, because a growing vector would move the
    // strings.
    words.insert(words.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    CliOptions options;
    std::string error;
    // The error is printed if the outcome is not the expected one, which tells why a valid line
    // was refused.
    ASSERT_EQ(options.Parse(static_cast<int>(argv.size()), argv.data(), error), GetParam().accepted) << error;
    if (GetParam().accepted) {
        EXPECT_EQ(Summary(options), GetParam().summary);
    } else {
        EXPECT_NE(error.find(GetParam().summary), std::string::npos) << error;
    }
}

// The accepted cases also fix the defaults: a timeout of 100, or 50 for a scan unless one is
// given, and a scan of stations 1 to 247 at register 0. In "2,3,7-9,3" the range is expanded and
// the repeated 3 dropped, giving 2;3;7;8;9; while register "0x10" is read as 16. The names become
// part of the test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, CommissioningOptionsParse,
    testing::Values(
        OptionsCase{"Backup", {"--db", "d.db", "backup", "f"}, true, "backup format=text timeout=100 file=f"},
        OptionsCase{"RestoreFlagsAnywhere",
                    {"--db", "d.db", "restore", "--only-changed", "f", "--yes"},
                    true,
                    "restore format=text timeout=100 file=f yes only-changed"},
        OptionsCase{"DiffAgainstStationAsJson",
                    {"--db", "d.db", "--station", "3", "diff", "--station", "7", "--format", "json"},
                    true,
                    "diff format=json timeout=100 file= other=7"},
        OptionsCase{"DiffAgainstDefaults",
                    {"--db", "d.db", "diff", "--defaults"},
                    true,
                    "diff format=text timeout=100 file= defaults"},
        OptionsCase{"CopyListAndRange",
                    {"--db", "d.db", "copy", "--to", "2,3,7-9,3", "--codes", "F01.00-F01.20"},
                    true,
                    "copy format=text timeout=100 file= to=2;3;7;8;9; codes=F01.00-F01.20"},
        OptionsCase{"ScanNeedsNoDatabaseAndIsQuick",
                    {"--port", "p", "scan"},
                    true,
                    "scan format=text timeout=50 file= scan=1..247@0"},
        OptionsCase{"ScanKeepsAGivenTimeout",
                    {"--timeout", "200", "scan", "--from", "5", "--to", "9", "--register", "0x10"},
                    true,
                    "scan format=text timeout=200 file= scan=5..9@16"},
        OptionsCase{"DumpAsJson",
                    {"--db", "d.db", "--format", "json", "dump"},
                    true,
                    "dump format=json timeout=100 file="},
        OptionsCase{"DiffWithoutReference", {"--db", "d.db", "diff"}, false, "diff needs one of"},
        OptionsCase{
            "DiffWithTwoReferences", {"--db", "d.db", "diff", "f", "--defaults"}, false, "diff needs one of"},
        OptionsCase{"CopyWithoutDestinations", {"--db", "d.db", "copy"}, false, "copy needs --to"},
        OptionsCase{"CopyToStationZero", {"--db", "d.db", "copy", "--to", "0"}, false, "bad --to"},
        OptionsCase{"CopyToFallingRange", {"--db", "d.db", "copy", "--to", "5-3"}, false, "bad --to"},
        OptionsCase{"CopyToTrailingComma", {"--db", "d.db", "copy", "--to", "2,"}, false, "bad --to"},
        OptionsCase{"ScanBackwards", {"scan", "--from", "9", "--to", "3"}, false, "--from is above --to"},
        OptionsCase{"RestoreWithoutFile", {"--db", "d.db", "restore", "--yes"}, false, "needs one FILE"},
        OptionsCase{"BackupWithoutDatabase", {"backup", "f"}, false, "backup needs --db"},
        OptionsCase{"OptionOfAnotherCommand",
                    {"--db", "d.db", "restore", "f", "--defaults"},
                    false,
                    "restore does not take --defaults"},
        OptionsCase{"JsonForBackup",
                    {"--db", "d.db", "backup", "f", "--format", "json"},
                    false,
                    "--format json is for"},
        OptionsCase{"UnknownFormat",
                    {"--db", "d.db", "diff", "--defaults", "--format", "xml"},
                    false,
                    "bad --format"}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });
}  // namespace
