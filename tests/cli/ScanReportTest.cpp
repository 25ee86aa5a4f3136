// What the command-line scan prints for an outcome: the stations found on standard output, and on
// standard error the addresses with no clean answer and how many spoiled frames were heard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/ExitCodes.h"
#include "cli/ScanCommand.h"

namespace {
// Checks how a scan outcome becomes output lines, error lines and an exit code, with no link or
// drive involved. Each case builds its outcome by hand through the helpers here, and one
// parameterised test passes it to DescribeScan and compares the returned report with what the case
// expects. Between them the cases fix the wording in text and JSON, the order of the error lines
// and which finding decides the exit code.
StationScanner::Found Answered(int station, double ms) {
    StationScanner::Found found;
    found.station = station;
    found.responseMs = ms;
    found.reply.outcome = RegisterClient::Outcome::Answered;
    return found;
}

// Rows fill these fields by position, so a changed field order breaks the rows below. The expected
// lines carry no line ends.
struct ReportCase {
    const char* name;
    StationScanner::Outcome outcome;
    bool json;
    std::vector<std::string> out;
    std::vector<std::string> errors;
    int exitCode;
};

// Leaving stoppedAt at 0 stands for a scan that was not cut short; the link-lost row passes 6 and
// expects the message to name station 6.
StationScanner::Outcome Outcome(std::vector<StationScanner::Found> found, std::vector<int> doubled,
                                std::vector<StationScanner::Unsure> unsure, uint64_t spoiled, int stoppedAt = 0) {
    StationScanner::Outcome outcome;
    outcome.found = std::move(found);
    outcome.doubled = std::move(doubled);
    outcome.unsure = std::move(unsure);
    outcome.spoiledFrames = spoiled;
    outcome.stoppedAt = stoppedAt;
    return outcome;
}

// One of the two reasons is set and the other is None. A line anomaly, as here, is reported as no
// reliable answer; a misfit, as in kOtherStation, is reported as a wrong answer and ends in
// kExitException.
const StationScanner::Unsure kNoisy{4, LineAnomaly::SpoiledFrame, AnswerMisfit::None};
const StationScanner::Unsure kOtherStation{6, LineAnomaly::None, AnswerMisfit::OtherStation};

class ScanReportText : public ::testing::TestWithParam<ReportCase> {};
}  // namespace

TEST_P(ScanReportText, SaysWhatWasFoundAndWhatCouldNotBeTrusted) {
    const ReportCase& c = GetParam();
    // Every case scans addresses 1 to 8 at register 0x0100, which the JSON rows show in decimal as
    // 256.
    const ScanReport report = DescribeScan({1, 8, 0x0100}, c.outcome, c.json);
    EXPECT_EQ(report.out, c.out);
    EXPECT_EQ(report.errors, c.errors);
    EXPECT_EQ(report.exitCode, c.exitCode);
}

// Spoiled frames alone print a warning but leave kExitDone, as the row with 7 of them shows. JSON
// rows still expect their warnings in errors, which keeps standard output a single JSON object. A
// lost link gives kExitLink even when a doubled address is in the outcome too.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ScanReportText,
    ::testing::Values(
        ReportCase{"CleanLine", Outcome({Answered(2, 3.4)}, {}, {}, 0), false, {"2  3.4 ms  answered"}, {}, kExitDone},
        ReportCase{"SpoiledFramesHeard",
                   Outcome({Answered(2, 3.4)}, {}, {}, 7),
                   false,
                   {"2  3.4 ms  answered"},
                   {"7 spoiled frames heard; the result may be incomplete"},
                   kExitDone},
        ReportCase{"TwoDrivesAndANoisyAddress",
                   Outcome({Answered(2, 3.4)}, {5}, {kNoisy}, 3),
                   false,
                   {"2  3.4 ms  answered"},
                   {"two drives may answer at address 5",
                    "no reliable answer at address 4: spoiled frames (noise)",
                    "3 spoiled frames heard; the result may be incomplete"},
                   kExitNoAnswer},
        ReportCase{"AnsweredByAnotherStation",
                   Outcome({}, {}, {kOtherStation}, 0),
                   false,
                   {},
                   {"wrong answer at address 6: answer from another station"},
                   kExitException},
        ReportCase{"JsonOfACleanLine",
                   Outcome({Answered(2, 3.4)}, {}, {}, 0),
                   true,
                   {"{\"from\":1,\"to\":8,\"register\":256,\"stations\":[{\"station\":2,\"responseMs\":3.4,"
                    "\"reply\":\"answered\"}],\"twoDrivesMayAnswer\":[],\"unsure\":[],\"spoiledFrames\":0,"
                    "\"mayBeIncomplete\":false}"},
                   {},
                   kExitDone},
        ReportCase{"JsonOfANoisyLine",
                   Outcome({Answered(2, 3.4)}, {5}, {kNoisy}, 1),
                   true,
                   {"{\"from\":1,\"to\":8,\"register\":256,\"stations\":[{\"station\":2,\"responseMs\":3.4,"
                    "\"reply\":\"answered\"}],\"twoDrivesMayAnswer\":[5],\"unsure\":[{\"station\":4,"
                    "\"reason\":\"spoiled frames (noise)\"}],\"spoiledFrames\":1,\"mayBeIncomplete\":true}"},
                   {"two drives may answer at address 5", "no reliable answer at address 4: spoiled frames (noise)",
                    "1 spoiled frame heard; the result may be incomplete"},
                   kExitNoAnswer},
        ReportCase{"LinkLostCountsFirst",
                   Outcome({Answered(2, 3.4)}, {5}, {}, 1, 6),
                   false,
                   {"2  3.4 ms  answered"},
                   {"two drives may answer at address 5", "1 spoiled frame heard; the result may be incomplete",
                    "the link was lost (the line or the adapter went away); the scan stopped at station 6"},
                   kExitLink}),
    [](const auto& info) { return std::string(info.param.name); });
