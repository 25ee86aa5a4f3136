/*
 * Words and prints what the commands report. Most functions only build strings: outcomes of reads
 * and writes, tallies, and lines naming registers, codes, groups and stations. The rest print a
 * finished text: Result alone writes to standard output, while failures, errors and questions go
 * to standard error, so redirected results stay free of them. Nothing is kept between calls.
 */
#include "cli/CliOutput.h"

#include <cstdio>

namespace CliOutput {

using WriteReport = StationTransfer::WriteReport;

// An answered read has no failure to name and gives an empty text. The others are fragments
// without code or station, which a caller can pass to CodeLine as the detail.
std::string ReadFailure(const RegisterClient::Result& read) {
    switch (read.outcome) {
        case RegisterClient::Outcome::Answered:
            return "";
        case RegisterClient::Outcome::Exception:
            return "exception " + std::to_string(read.exceptionCode);
        case RegisterClient::Outcome::Refused:
            return "refused";
        case RegisterClient::Outcome::NoAnswer:
            return "no answer";
        case RegisterClient::Outcome::WrongEcho:
            // Shows the first value that came back, or 0 when there is none, since values[0] must
            // not be read from an empty vector.
            return "wrong echo " + std::to_string(read.values.empty() ? 0 : read.values[0]);
        case RegisterClient::Outcome::LinkLost:
            return "link lost";
        case RegisterClient::Outcome::Unreliable:
        case RegisterClient::Outcome::WrongAnswer:
            return std::string(read.outcome == RegisterClient::Outcome::Unreliable ? "unreliable" : "wrong answer") +
                   " (" + FailureReason(read) + ")";
    }
    return "";
}

// Only these two outcomes have a reason beyond their name, each in its own field; the rest give an
// empty text.
std::string FailureReason(const RegisterClient::Result& read) {
    if (read.outcome == RegisterClient::Outcome::Unreliable) return LineAnomalyText(read.anomaly);
    if (read.outcome == RegisterClient::Outcome::WrongAnswer) return AnswerMisfitText(read.misfit);
    return "";
}

// The bare words that WriteOutcome extends and Tally counts under, so both use the same terms.
// They are string literals, so nobody frees them.
const char* WriteOutcomeWord(WriteReport::Outcome outcome) {
    switch (outcome) {
        case WriteReport::Outcome::Written:
            return "written";
        case WriteReport::Outcome::Refused:
            return "refused";
        case WriteReport::Outcome::NoAnswer:
            return "no answer";
        case WriteReport::Outcome::NotSent:
            return "not sent";
        case WriteReport::Outcome::Mismatch:
            return "mismatch";
        case WriteReport::Outcome::Unconfirmed:
            return "not confirmed";
        case WriteReport::Outcome::WrongEcho:
            return "wrong echo";
        case WriteReport::Outcome::LinkLost:
            return "link lost";
        case WriteReport::Outcome::Unreliable:
            return "unreliable";
        case WriteReport::Outcome::WrongAnswer:
            return "wrong answer";
    }
    return "";
}

std::string WriteOutcome(const WriteReport& report) {
    const std::string word = WriteOutcomeWord(report.outcome);
    if (report.outcome == WriteReport::Outcome::Refused && report.exceptionCode != 0)
        return word + " (exception " + std::to_string(report.exceptionCode) + ")";
    if (report.outcome == WriteReport::Outcome::Mismatch)
        return word + " (read back " + std::to_string(report.readBack) + ")";
    if (report.outcome == WriteReport::Outcome::WrongEcho)
        return word + " (echoed " + std::to_string(report.echoed) + ")";
    // The text starts with "written" because only the check after the write failed: a read-back
    // without an answer gives "written, not confirmed (read-back: no answer)".
    if (report.outcome == WriteReport::Outcome::Unconfirmed)
        return "written, " + word + " (read-back: " + ReadBackFailure(report) + ")";
    if (report.outcome == WriteReport::Outcome::Unreliable)
        return word + " (" + LineAnomalyText(report.anomaly) + ")";
    if (report.outcome == WriteReport::Outcome::WrongAnswer)
        return word + " (" + AnswerMisfitText(report.misfit) + ")";
    return word;
}

// Copies the read-back's fields into a read result so that ReadFailure words it like any other
// read.
std::string ReadBackFailure(const WriteReport& report) {
    RegisterClient::Result read;
    read.outcome = report.readBackOutcome;
    read.exceptionCode = report.exceptionCode;
    read.anomaly = report.anomaly;
    read.misfit = report.misfit;
    return ReadFailure(read);
}

// Two written and one unreliable give "written 2, refused 0, no answer 0, not sent 0, mismatch 0,
// unreliable 1". The arrays set the order, and an outcome listed in neither would go uncounted.
std::string Tally(const std::vector<WriteReport>& reports) {
    const WriteReport::Outcome always[] = {WriteReport::Outcome::Written, WriteReport::Outcome::Refused,
                                           WriteReport::Outcome::NoAnswer, WriteReport::Outcome::NotSent,
                                           WriteReport::Outcome::Mismatch};
    const WriteReport::Outcome whenMet[] = {WriteReport::Outcome::Unconfirmed, WriteReport::Outcome::WrongEcho,
                                            WriteReport::Outcome::LinkLost, WriteReport::Outcome::Unreliable,
                                            WriteReport::Outcome::WrongAnswer};
    const auto counted = [&](WriteReport::Outcome outcome) {
        size_t count = 0;
        for (const WriteReport& report : reports) count += report.outcome == outcome ? 1 : 0;
        return count;
    };
    std::string tally;
    for (const WriteReport::Outcome outcome : always) {
        tally += std::string(tally.empty() ? "" : ", ") + WriteOutcomeWord(outcome) + " " +
                 std::to_string(counted(outcome));
    }
    // The rarer outcomes follow only when they happened, so a report of a run without them reads as ever.
    for (const WriteReport::Outcome outcome : whenMet) {
        if (const size_t count = counted(outcome); count > 0)
            tally += std::string(", ") + WriteOutcomeWord(outcome) + " " + std::to_string(count);
    }
    return tally;
}

// Pads to four digits but never cuts: 0x102 becomes 0x0102, while 0x12345 keeps its five. Even
// eight digits with the prefix and terminator take 11 characters, so the buffer suffices.
std::string RegisterName(uint32_t address) {
    char name[16];
    std::snprintf(name, sizeof name, "0x%04X", static_cast<unsigned>(address));
    return name;
}

std::string RegisterLine(uint32_t address, uint16_t value) {
    return RegisterName(address) + " " + std::to_string(value);
}

std::string CodeLine(const ParameterRecord& record, const std::string& detail) {
    return record.functionCode + "  " + record.name + "  " + detail;
}

// Puts the station after the code and name, as part of the detail; StationCodeLine puts it in
// front.
std::string CodeLine(const ParameterRecord& record, int station, const std::string& detail) {
    return CodeLine(record, "station " + std::to_string(station) + ": " + detail);
}

std::string StationCodeLine(int station, const ParameterRecord& record, const std::string& detail) {
    return "station " + std::to_string(station) + "  " + CodeLine(record, detail);
}

std::string GroupLine(const ParameterGroup& group) {
    return group.code + "  " + group.name + "  " + std::to_string(group.ParameterCount());
}

// An empty consequence drops the semicolon as well, whereas LinkLost appends its consequence
// unconditionally.
std::string Silent(int station, const std::string& consequence) {
    const std::string line = "station " + std::to_string(station) + " did not answer";
    return consequence.empty() ? line : line + "; " + consequence;
}

std::string NoBlockReads(int station) {
    return "station " + std::to_string(station) +
           " does not answer reads of several registers; its codes were read one by one (--single asks one "
           "code per request from the start)";
}

std::string LinkLost(const std::string& consequence) {
    return "the link was lost (the line or the adapter went away); " + consequence;
}

std::string Milliseconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ms);
    return text;
}

void Result(const std::string& line) {
    // The line is an argument and not the format, so a percent sign in a parameter's name prints
    // as it is.
    std::printf("%s\n", line.c_str());
}

void Failure(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Puts the program's name in front, unlike Failure, which prints the line as given.
void Error(const std::string& message) {
    std::fprintf(stderr, "drivedesk-cli: %s\n", message.c_str());
}

void UsageError(const std::string& message, const char* usage) {
    std::fprintf(stderr, "drivedesk-cli: %s\n%s\n", message.c_str(), usage);
}

void LinkError(const std::string& text, const std::string& caption) {
    Failure(caption + ": " + text);
}

// Flushing standard output first puts earlier results ahead of the question on a shared terminal.
// No newline follows, so the reply is typed on the same line.
void Ask(const std::string& question) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s ", question.c_str());
    std::fflush(stderr);
}

}  // namespace CliOutput
