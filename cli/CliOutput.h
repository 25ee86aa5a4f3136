#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/StationTransfer.h"
#include "devicedata/DeviceRecords.h"
#include "layers/RegisterClient.h"

// Every line drivedesk-cli prints is worded here, so an outcome reads the same whichever command met it.
// Results go to standard output; errors, and codes that could not be read or written, to standard error
// (the exceptions are named where they are made). The wording functions only build text.
namespace CliOutput {

// How a read ended: "exception 3", "refused", "no answer", "wrong echo 12", "link lost",
// "unreliable (answered more than once)", "wrong answer (wrong register count)"; empty when it was
// answered.
std::string ReadFailure(const RegisterClient::Result& read);
// Why no value could be trusted, for an unreliable or wrong answer ("answered more than once",
// "answer from another station"); empty for every other outcome.
std::string FailureReason(const RegisterClient::Result& read);
// One word per write outcome: "written", "refused", "no answer", "not sent", "mismatch", "not confirmed",
// "wrong echo", "link lost", "unreliable", "wrong answer".
const char* WriteOutcomeWord(StationTransfer::WriteReport::Outcome outcome);
// The word with what the drive said: "refused (exception 3)", "mismatch (read back 12)",
// "wrong echo (echoed 12)", "written, not confirmed (read-back: no answer)",
// "unreliable (answered more than once)", "wrong answer (echo of another register)".
std::string WriteOutcome(const StationTransfer::WriteReport& report);
// How the read-back of an unconfirmed write ended, as ReadFailure words it: "no answer".
std::string ReadBackFailure(const StationTransfer::WriteReport& report);
// "written 20, refused 1, no answer 0, not sent 0, mismatch 0", then ", not confirmed 2",
// ", wrong echo 1", ", link lost 1", ", unreliable 1", ", wrong answer 1" for those that happened.
std::string Tally(const std::vector<StationTransfer::WriteReport>& reports);

// A register's address as the tool writes it: "0x0102".
std::string RegisterName(uint32_t address);
// A register read by address: "0x0102 5".
std::string RegisterLine(uint32_t address, uint16_t value);
// A function code with what was found: "F01.02  <name>  <detail>".
std::string CodeLine(const ParameterRecord& record, const std::string& detail);
// The same for a code of another station: "F01.02  <name>  station 3: <detail>".
std::string CodeLine(const ParameterRecord& record, int station, const std::string& detail);
// A code of one of several destinations: "station 3  F01.02  <name>  <detail>".
std::string StationCodeLine(int station, const ParameterRecord& record, const std::string& detail);
// A group of the database: "F01  <name>  <number of codes>".
std::string GroupLine(const ParameterGroup& group);
// A station that never answered: "station 3 did not answer", with "; <consequence>" when given.
std::string Silent(int station, const std::string& consequence = "");

// A station whose block reads went unanswered while its codes alone were answered: "station 3 does not
// answer reads of several registers; its codes were read one by one (--single asks one code per
// request from the start)".
std::string NoBlockReads(int station);

// The link went away under a command: "the link was lost (...); <consequence>".
std::string LinkLost(const std::string& consequence);

// A response time: "12.3" (milliseconds, one decimal).
std::string Milliseconds(double ms);

// A result line on standard output.
void Result(const std::string& line);
// A line on standard error about one code or station, without the program's name.
void Failure(const std::string& line);
// "drivedesk-cli: <message>" on standard error.
void Error(const std::string& message);
// The error followed by the usage text.
void UsageError(const std::string& message, const char* usage);
// What a link reports while it runs (a reply from an impossible station): "<caption>: <text>" on
// standard error. The link thread calls it; it only prints.
void LinkError(const std::string& text, const std::string& caption);
// A yes/no question on standard error, left on the line for the answer; what went to standard output
// before it is shown first.
void Ask(const std::string& question);

}  // namespace CliOutput
