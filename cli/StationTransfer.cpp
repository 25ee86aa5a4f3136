/*
 * Reads and writes lists of function codes one register at a time and condenses the outcomes into
 * one exit code. Read probes the station with the first codes before asking for the others.
 * WriteAndVerify finishes its writes first and then passes the acknowledged codes to Read, so the
 * read-back gives up on a silent station by the same rule. Results and reports line up by index
 * with the list passed in, and entries for codes that were not asked or sent are filled in to keep
 * it so.
 */
#include "cli/StationTransfer.h"

#include <algorithm>

#include "cli/ExitCodes.h"
#include "cli/Progress.h"

namespace StationTransfer {
namespace {
std::vector<uint32_t> AddressesOf(const std::vector<const ParameterRecord*>& codes) {
    std::vector<uint32_t> addresses;
    addresses.reserve(codes.size());
    for (const ParameterRecord* record : codes)
        addresses.push_back(static_cast<uint32_t>(record->registerAddress));
    return addresses;
}
}  // namespace

std::vector<RegisterClient::Result> Read(RegisterClient& client, int station,
                                         const std::vector<const ParameterRecord*>& codes) {
    Progress progress("station " + std::to_string(station) + ": reading", codes.size());
    const auto addresses = AddressesOf(codes);
    // The first few codes go alone: a station that answers none of them is taken to be absent, rather
    // than waiting out every code's timeout.
    const size_t probe = std::min(addresses.size(), static_cast<size_t>(kSilentExchangesBeforeGivingUp));
    auto results =
        client.ReadEach(static_cast<uint32_t>(station), {addresses.begin(), addresses.begin() + probe},
                        [&](size_t done) { progress.Update(done); });
    const auto endedAs = [](RegisterClient::Outcome outcome) {
        // The outcome is captured by value because the returned predicate outlives the parameter.
        return [outcome](const RegisterClient::Result& r) { return r.outcome == outcome; };
    };
    const bool lost = std::any_of(results.begin(), results.end(), endedAs(RegisterClient::Outcome::LinkLost));
    // One reply of another kind, even an exception, is enough to go on. For an empty list all_of
    // is true, so the function returns its empty results here.
    const bool silent = std::all_of(results.begin(), results.end(), endedAs(RegisterClient::Outcome::NoAnswer));
    if (lost || silent) {
        RegisterClient::Result unasked;
        unasked.outcome = lost ? RegisterClient::Outcome::LinkLost : RegisterClient::Outcome::NoAnswer;
        // resize keeps the results already there and adds copies of unasked only for the others:
        // with 50 codes, 2 real results and 48 filled in.
        results.resize(addresses.size(), unasked);
        return results;
    }
    const auto rest =
        client.ReadEach(static_cast<uint32_t>(station), {addresses.begin() + probe, addresses.end()},
                        [&](size_t done) { progress.Update(probe + done); });
    // The probe results come first, so the joined list has the order of codes again.
    results.insert(results.end(), rest.begin(), rest.end());
    return results;
}

// Works in two passes. The first sends the values and settles every report except those of
// acknowledged writes, whose indices it collects; the second reads these back and settles them. A
// code listed twice, with 5 and then 7, reads back as 7 both times if the drive takes both, so the
// first report becomes a Mismatch.
std::vector<WriteReport> WriteAndVerify(RegisterClient& client, int station,
                                        const std::vector<Write>& writes) {
    std::vector<WriteReport> reports(writes.size());
    std::vector<size_t> accepted;
    {
        Progress progress("station " + std::to_string(station) + ": writing", writes.size());
        int silentInARow = 0;
        bool linkLost = false;
        for (size_t i = 0; i < writes.size(); ++i) {
            WriteReport& report = reports[i];
            // Once either condition holds it stays true, because continue skips the code that
            // could reset the count. Every later write is then NotSent.
            if (linkLost || silentInARow >= kSilentExchangesBeforeGivingUp) {
                report.outcome = WriteReport::Outcome::NotSent;
                continue;
            }
            const auto result =
                client.Write(static_cast<uint32_t>(station),
                             static_cast<uint32_t>(writes[i].record->registerAddress), writes[i].value);
            // Only silence counts. No answer, a refusal and no answer again leave the count at 1,
            // while two unanswered writes in a row bring it to 2 and end the sending.
            silentInARow = result.outcome == RegisterClient::Outcome::NoAnswer ? silentInARow + 1 : 0;
            switch (result.outcome) {
                case RegisterClient::Outcome::Answered:
                    // The report keeps its initial outcome until the read-back pass below replaces
                    // it.
                    accepted.push_back(i);
                    break;
                case RegisterClient::Outcome::Exception:
                // An exception from the drive and a refusal are reported alike; only the exception
                // code can tell them apart.
                case RegisterClient::Outcome::Refused:
                    report.outcome = WriteReport::Outcome::Refused;
                    report.exceptionCode = result.exceptionCode;
                    break;
                case RegisterClient::Outcome::NoAnswer:
                    report.outcome = WriteReport::Outcome::NoAnswer;
                    break;
                case RegisterClient::Outcome::WrongEcho:
                    report.outcome = WriteReport::Outcome::WrongEcho;
                    report.echoed = result.values.empty() ? 0 : result.values[0];
                    break;
                case RegisterClient::Outcome::LinkLost:
                    report.outcome = WriteReport::Outcome::LinkLost;
                    linkLost = true;
                    break;
                case RegisterClient::Outcome::Unreliable:
                    report.outcome = WriteReport::Outcome::Unreliable;
                    report.anomaly = result.anomaly;
                    break;
                case RegisterClient::Outcome::WrongAnswer:
                    report.outcome = WriteReport::Outcome::WrongAnswer;
                    report.misfit = result.misfit;
                    break;
            }
            progress.Update(i + 1);
        }
    }
    std::vector<const ParameterRecord*> readBack;
    for (size_t i : accepted) readBack.push_back(writes[i].record);
    // reads[k] belongs to accepted[k], not to writes[k]. If the second of three writes was
    // refused, accepted holds 0 and 2, and reads[1] settles reports[2].
    const auto reads = Read(client, station, readBack);
    for (size_t k = 0; k < accepted.size(); ++k) {
        WriteReport& report = reports[accepted[k]];
        const RegisterClient::Result& read = reads[k];
        if (read.outcome != RegisterClient::Outcome::Answered || read.values.empty()) {
            // The drive acknowledged the write; only the check that it holds the value is missing.
            report.outcome = WriteReport::Outcome::Unconfirmed;
            // An answer without a value is recorded as NoAnswer. Left as Answered, it would give
            // the unconfirmed write the exit code of a success.
            report.readBackOutcome = read.outcome == RegisterClient::Outcome::Answered
                                         ? RegisterClient::Outcome::NoAnswer
                                         : read.outcome;
            report.exceptionCode = read.exceptionCode;
            report.anomaly = read.anomaly;
            report.misfit = read.misfit;
            continue;
        }
        report.readBack = read.values[0];
        // Raw register values are compared, so display formats play no part.
        report.outcome = report.readBack == writes[accepted[k]].value ? WriteReport::Outcome::Written
                                                                      : WriteReport::Outcome::Mismatch;
    }
    return reports;
}

namespace {
// An unreliable answer ranks with no answer, since neither tells what the drive holds. A wrong
// answer or echo ranks with an exception.
int ExitCodeOfRead(RegisterClient::Outcome outcome) {
    switch (outcome) {
        case RegisterClient::Outcome::Answered:
            return kExitDone;
        case RegisterClient::Outcome::LinkLost:
            return kExitLink;
        case RegisterClient::Outcome::NoAnswer:
        case RegisterClient::Outcome::Unreliable:
            return kExitNoAnswer;
        case RegisterClient::Outcome::Exception:
        case RegisterClient::Outcome::Refused:
        case RegisterClient::Outcome::WrongEcho:
        case RegisterClient::Outcome::WrongAnswer:
            return kExitException;
    }
    return kExitException;
}

int ExitCodeOfWrite(const WriteReport& report) {
    switch (report.outcome) {
        case WriteReport::Outcome::Written:
            return kExitDone;
        case WriteReport::Outcome::LinkLost:
            return kExitLink;
        case WriteReport::Outcome::NoAnswer:
        // Writes held back after a lost link land here too. The report of the write that lost the
        // link still brings the total to kExitLink.
        case WriteReport::Outcome::NotSent:
        case WriteReport::Outcome::Unreliable:
            return kExitNoAnswer;
        case WriteReport::Outcome::Unconfirmed:
            // The cause of the failed read-back decides: a lost link gives kExitLink, silence
            // gives kExitNoAnswer.
            return ExitCodeOfRead(report.readBackOutcome);
        case WriteReport::Outcome::Refused:
        case WriteReport::Outcome::Mismatch:
        case WriteReport::Outcome::WrongEcho:
        case WriteReport::Outcome::WrongAnswer:
            return kExitException;
    }
    return kExitException;
}
}  // namespace

int ExitCodeOf(const std::vector<RegisterClient::Result>& reads) {
    int code = kExitDone;
    for (const auto& read : reads) code = WorseExit(code, ExitCodeOfRead(read.outcome));
    return code;
}

// An empty list gives kExitDone. Otherwise the worst single report sets the code, however many
// writes succeeded.
int ExitCodeOf(const std::vector<WriteReport>& reports) {
    int code = kExitDone;
    for (const auto& report : reports) code = WorseExit(code, ExitCodeOfWrite(report));
    return code;
}

}  // namespace StationTransfer
