/*
 * Pins the exact words, line layouts and exit codes with which the command-line tool reports reads
 * and writes. Results and reports are built by hand and passed straight to CliOutput and
 * StationTransfer::ExitCodeOf, so no process, link or drive takes part. The tables go from a
 * single read, through a single write, to the tally and the exit code of a whole list of writes.
 * The texts are compared in full, so a changed word or space in the output has to be changed here
 * too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliOutput.h"
#include "cli/ExitCodes.h"

namespace {

using Outcome = RegisterClient::Outcome;
using WriteOutcome = StationTransfer::WriteReport::Outcome;

// read is filled by position: outcome, exception code, register values, line anomaly, answer
// misfit. Cases leave off trailing members they don't need, so a member inserted in the middle
// would shift the values after it.
struct ReadCase {
    const char* name;
    RegisterClient::Result read;
    const char* text;
};

class ReadFailureWording : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadFailureWording, NamesTheOutcome) {
    EXPECT_EQ(CliOutput::ReadFailure(GetParam().read), GetParam().text);
}

// Each outcome draws its detail from a different member: the exception number from the second, the
// wrong echo's 151 from the register values, the bracketed reason from the anomaly or the misfit.
// The noise text has brackets of its own, which gives the nested pair.
INSTANTIATE_TEST_SUITE_P(Reads, ReadFailureWording,
                         testing::Values(ReadCase{"Answered", {Outcome::Answered, 0, {7}}, ""},
                                         ReadCase{"Exception", {Outcome::Exception, 3, {}}, "exception 3"},
                                         ReadCase{"Refused", {Outcome::Refused, 0, {}}, "refused"},
                                         ReadCase{"NoAnswer", {Outcome::NoAnswer, 0, {}}, "no answer"},
                                         ReadCase{"WrongEcho", {Outcome::WrongEcho, 0, {151}}, "wrong echo 151"},
                                         ReadCase{"LinkLost", {Outcome::LinkLost, 0, {}}, "link lost"},
                                         ReadCase{"AnsweredTwice",
                                                  {Outcome::Unreliable, 0, {}, LineAnomaly::SecondAnswer},
                                                  "unreliable (answered more than once)"},
                                         ReadCase{"Noise",
                                                  {Outcome::Unreliable, 0, {}, LineAnomaly::SpoiledFrame},
                                                  "unreliable (spoiled frames (noise))"},
                                         ReadCase{"WrongRegisterCount",
                                                  {Outcome::WrongAnswer, 0, {}, LineAnomaly::None,
                                                   AnswerMisfit::WrongCount},
                                                  "wrong answer (wrong register count)"},
                                         ReadCase{"AnotherStationAnswered",
                                                  {Outcome::WrongAnswer, 0, {}, LineAnomaly::None,
                                                   AnswerMisfit::OtherStation},
                                                  "wrong answer (answer from another station)"}),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// report is filled by position: outcome, exception code, value read back, value echoed, outcome of
// the read-back, line anomaly, answer misfit. A mismatch therefore shows the third member (12) and
// a wrong echo the fourth (151).
struct WriteCase {
    const char* name;
    StationTransfer::WriteReport report;
    const char* text;
};

class WriteOutcomeWording : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteOutcomeWording, NamesTheOutcomeWithWhatTheDriveSaid) {
    EXPECT_EQ(CliOutput::WriteOutcome(GetParam().report), GetParam().text);
}

// Exception code 0 means the drive gave none, so the refusal stands without brackets. For an
// unconfirmed write the exception code and the anomaly describe the read-back, not the write: code
// 2 becomes "read-back: exception 2". The read-back part uses the same words as a failed read.
INSTANTIATE_TEST_SUITE_P(
    Writes, WriteOutcomeWording,
    testing::Values(WriteCase{"Written", {WriteOutcome::Written, 0, 5}, "written"},
                    WriteCase{"RefusedWithException", {WriteOutcome::Refused, 3, 0}, "refused (exception 3)"},
                    WriteCase{"RefusedWithoutCode", {WriteOutcome::Refused, 0, 0}, "refused"},
                    WriteCase{"NoAnswer", {WriteOutcome::NoAnswer, 0, 0}, "no answer"},
                    WriteCase{"NotSent", {WriteOutcome::NotSent, 0, 0}, "not sent"},
                    WriteCase{"Mismatch", {WriteOutcome::Mismatch, 0, 12}, "mismatch (read back 12)"},
                    WriteCase{"UnconfirmedForWantOfAnAnswer",
                              {WriteOutcome::Unconfirmed, 0, 0, 0, Outcome::NoAnswer},
                              "written, not confirmed (read-back: no answer)"},
                    WriteCase{"UnconfirmedByAnException",
                              {WriteOutcome::Unconfirmed, 2, 0, 0, Outcome::Exception},
                              "written, not confirmed (read-back: exception 2)"},
                    WriteCase{"WrongEcho", {WriteOutcome::WrongEcho, 0, 0, 151}, "wrong echo (echoed 151)"},
                    WriteCase{"LinkLost", {WriteOutcome::LinkLost, 0, 0}, "link lost"},
                    WriteCase{"Unreliable",
                              {WriteOutcome::Unreliable, 0, 0, 0, Outcome::Answered, LineAnomaly::SecondAnswer},
                              "unreliable (answered more than once)"},
                    WriteCase{"WrongAnswer",
                              {WriteOutcome::WrongAnswer, 0, 0, 0, Outcome::Answered, LineAnomaly::None,
                               AnswerMisfit::OtherRegister},
                              "wrong answer (echo of another register)"},
                    WriteCase{"ReadBackUnreliable",
                              {WriteOutcome::Unconfirmed, 0, 0, 0, Outcome::Unreliable, LineAnomaly::StrayFrame},
                              "written, not confirmed (read-back: unreliable (a frame from elsewhere on the line))"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// These five outcomes are listed even at 0, so an empty list of reports still gives the full line.
TEST(CliOutputTally, CountsEveryOutcomeInTheWordsOfTheSingleReports) {
    const std::vector<StationTransfer::WriteReport> reports = {
        {WriteOutcome::Written, 0, 1}, {WriteOutcome::Written, 0, 2},  {WriteOutcome::Refused, 3, 0},
        {WriteOutcome::NotSent, 0, 0}, {WriteOutcome::Mismatch, 0, 9},
    };
    EXPECT_EQ(CliOutput::Tally(reports), "written 2, refused 1, no answer 0, not sent 1, mismatch 1");
    EXPECT_EQ(CliOutput::Tally({}), "written 0, refused 0, no answer 0, not sent 0, mismatch 0");
}

// The rarer outcomes follow in a fixed order, not in that of the reports: below, the wrong answer
// comes first in the list and last in the text. An unconfirmed write is not counted as written, so
// one written and two unconfirmed give "written 1" and "not confirmed 2".
TEST(CliOutputTally, NamesTheRarerOutcomesAfterTheUsualOnesOnlyWhenTheyHappened) {
    const std::vector<StationTransfer::WriteReport> reports = {
        {WriteOutcome::Written, 0, 1},     {WriteOutcome::Unconfirmed, 0, 0}, {WriteOutcome::Unconfirmed, 0, 0},
        {WriteOutcome::WrongEcho, 0, 0},   {WriteOutcome::LinkLost, 0, 0},    {WriteOutcome::NotSent, 0, 0},
    };
    EXPECT_EQ(CliOutput::Tally(reports),
              "written 1, refused 0, no answer 0, not sent 1, mismatch 0, not confirmed 2, wrong echo 1, "
              "link lost 1");
    EXPECT_EQ(CliOutput::Tally({{WriteOutcome::WrongEcho, 0, 0}}),
              "written 0, refused 0, no answer 0, not sent 0, mismatch 0, wrong echo 1");
    EXPECT_EQ(CliOutput::Tally({{WriteOutcome::WrongAnswer, 0, 0}, {WriteOutcome::Unreliable, 0, 0},
                                {WriteOutcome::LinkLost, 0, 0}, {WriteOutcome::Unreliable, 0, 0}}),
              "written 0, refused 0, no answer 0, not sent 0, mismatch 0, link lost 1, unreliable 2, "
              "wrong answer 1");
}

// A lost link outweighs a missing answer, which outweighs what the drive said; an unconfirmed write
// counts as its read-back ended.
struct ExitCase {
    const char* name;
    std::vector<StationTransfer::WriteReport> reports;
    int exitCode;
};

class WriteExitCode : public testing::TestWithParam<ExitCase> {};

// The cases put the deciding report first, in the middle or last, so a code taken from just one
// end of the list would fail.
TEST_P(WriteExitCode, SaysTheWorstThatHappened) {
    EXPECT_EQ(StationTransfer::ExitCodeOf(GetParam().reports), GetParam().exitCode);
}

const StationTransfer::WriteReport kWritten{WriteOutcome::Written, 0, 1};
const StationTransfer::WriteReport kRefused{WriteOutcome::Refused, 3, 0};
const StationTransfer::WriteReport kWrongEcho{WriteOutcome::WrongEcho, 0, 0, 6};
const StationTransfer::WriteReport kNoAnswer{WriteOutcome::NoAnswer, 0, 0};
// For this and the other Unconfirmed reports the fifth member, how the read-back ended, decides
// the exit code. An unanswered read-back thus ranks with a write that got no answer, and a refused
// one with a refused write.
const StationTransfer::WriteReport kUnanswered{WriteOutcome::Unconfirmed, 0, 0, 0, Outcome::NoAnswer};
const StationTransfer::WriteReport kReadRefused{WriteOutcome::Unconfirmed, 2, 0, 0, Outcome::Exception};
const StationTransfer::WriteReport kLostOnRead{WriteOutcome::Unconfirmed, 0, 0, 0, Outcome::LinkLost};
const StationTransfer::WriteReport kLinkLost{WriteOutcome::LinkLost, 0, 0};
const StationTransfer::WriteReport kUnreliable{WriteOutcome::Unreliable, 0, 0};
const StationTransfer::WriteReport kWrongAnswer{WriteOutcome::WrongAnswer, 0, 0};
const StationTransfer::WriteReport kReadBackUnreliable{WriteOutcome::Unconfirmed, 0, 0, 0, Outcome::Unreliable};
const StationTransfer::WriteReport kReadBackWrong{WriteOutcome::Unconfirmed, 0, 0, 0, Outcome::WrongAnswer};

// From mildest to worst the codes rank kExitDone, kExitException, kExitNoAnswer, kExitLink. A
// wrong answer, an unreliable one and a refusal map to exception, no answer and exception, so that
// list ends as kExitNoAnswer.
INSTANTIATE_TEST_SUITE_P(
    Writes, WriteExitCode,
    testing::Values(ExitCase{"AllWritten", {kWritten, kWritten}, kExitDone},
                    ExitCase{"WrongEchoLikeARefusal", {kWritten, kWrongEcho}, kExitException},
                    ExitCase{"ReadBackRefused", {kReadRefused, kWritten}, kExitException},
                    ExitCase{"ReadBackUnanswered", {kWrongEcho, kUnanswered}, kExitNoAnswer},
                    ExitCase{"NoAnswerOverARefusal", {kNoAnswer, kRefused}, kExitNoAnswer},
                    ExitCase{"LinkLostOverNoAnswer", {kNoAnswer, kLinkLost, kRefused}, kExitLink},
                    ExitCase{"LinkLostDuringTheReadBack", {kUnanswered, kLostOnRead}, kExitLink},
                    ExitCase{"WrongAnswerLikeARefusal", {kWritten, kWrongAnswer}, kExitException},
                    ExitCase{"UnreliableLikeNoAnswer", {kWrongAnswer, kUnreliable, kRefused}, kExitNoAnswer},
                    ExitCase{"ReadBackWrong", {kReadBackWrong, kWritten}, kExitException},
                    ExitCase{"ReadBackUnreliable", {kReadBackWrong, kReadBackUnreliable}, kExitNoAnswer},
                    ExitCase{"LinkLostOverUnreliable", {kUnreliable, kLinkLost}, kExitLink}),
    [](const testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

TEST(CliOutputLines, FunctionCodeAndRegisterLinesShareOneLayout) {
    ParameterRecord record;
    record.functionCode = "F01.02";
    record.name = "Acceleration time";
    EXPECT_EQ(CliOutput::CodeLine(record, "10.0"), "F01.02  Acceleration time  10.0");
    // With a station given, CodeLine puts it behind the name, next to the text, while
    // StationCodeLine opens the line with it. Fields are set apart by two spaces.
    EXPECT_EQ(CliOutput::CodeLine(record, 3, "no answer"), "F01.02  Acceleration time  station 3: no answer");
    EXPECT_EQ(CliOutput::StationCodeLine(7, record, "not sent"),
              "station 7  F01.02  Acceleration time  not sent");
    EXPECT_EQ(CliOutput::RegisterLine(0x0102, 65535), "0x0102 65535");
    // Four hex digits are a minimum width, not a limit: 0x0102 keeps its leading zero and 0x10001
    // shows all five digits. Values are printed in decimal.
    EXPECT_EQ(CliOutput::RegisterLine(0x10001, 1), "0x10001 1");
    EXPECT_EQ(CliOutput::Silent(4), "station 4 did not answer");
    EXPECT_EQ(CliOutput::Silent(4, "nothing written"), "station 4 did not answer; nothing written");
    // One decimal is kept, so 12.345 gives 12.3.
    EXPECT_EQ(CliOutput::Milliseconds(12.345), "12.3");
    EXPECT_EQ(CliOutput::NoBlockReads(3),
              "station 3 does not answer reads of several registers; its codes were read one by one (--single "
              "asks one code per request from the start)");
}

}  // namespace
