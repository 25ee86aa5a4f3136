#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devicedata/DeviceRecords.h"
#include "layers/RegisterClient.h"

// Reading and writing a list of a station's function codes with progress on standard error, and checking
// every written value by reading it back.
namespace StationTransfer {

// After this many reads or writes in a row without an answer the station is taken to be absent.
inline constexpr int kSilentExchangesBeforeGivingUp = 2;

// One result per code, in order. A station that answers none of the first codes is not asked for the
// others, which count as not answered; after a lost link the others count as lost too.
std::vector<RegisterClient::Result> Read(RegisterClient& client, int station,
                                         const std::vector<const ParameterRecord*>& codes);

struct Write {
    const ParameterRecord* record;
    uint16_t value;
};

struct WriteReport {
    // The first five keep their place: the copy report counts by it.
    enum class Outcome {
        Written,      // acknowledged, and the read-back value is the written one
        Refused,      // the drive refused the value (exceptionCode, 0 when the link carries none)
        NoAnswer,     // the write got no answer
        NotSent,      // the station had stopped answering, or the link was lost, before this write
        Mismatch,     // acknowledged, but the read-back value differs
        Unconfirmed,  // acknowledged, but the read-back failed (readBackOutcome, exceptionCode)
        WrongEcho,    // the drive echoed another value (echoed) than the one written
        LinkLost,     // the link was lost during this write: whether the drive took it is unknown
        Unreliable,   // no clean answer to the write could be had (anomaly): whether it was taken is unknown
        WrongAnswer,  // only answers that do not fit the write came (misfit)
    };
    Outcome outcome = Outcome::NoAnswer;
    int exceptionCode = 0;
    uint16_t readBack = 0;
    uint16_t echoed = 0;
    RegisterClient::Outcome readBackOutcome = RegisterClient::Outcome::Answered;
    // Why the write, or its read-back, came to no clean answer.
    LineAnomaly anomaly = LineAnomaly::None;
    AnswerMisfit misfit = AnswerMisfit::None;
};

// Writes each value, then reads every acknowledged one back. One report per write, in order. After a
// lost link nothing more is sent.
std::vector<WriteReport> WriteAndVerify(RegisterClient& client, int station,
                                        const std::vector<Write>& writes);

// The exit code for reads: 0 all answered, else a lost link before no (reliable) answer before a
// refusal or a wrong answer.
int ExitCodeOf(const std::vector<RegisterClient::Result>& reads);
// The exit code for writes: 0 all written, else a lost link before no (reliable) answer (a write
// unconfirmed for want of one included) before a refusal, mismatch, wrong echo or wrong answer.
int ExitCodeOf(const std::vector<WriteReport>& reports);
}  // namespace StationTransfer
