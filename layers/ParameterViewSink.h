#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/LineAnomaly.h"

// A function code of a station: how the window finds the row that shows it.
struct ParameterRowKey {
    uint32_t station = 0;
    uint32_t registerAddress = 0;

    bool operator==(const ParameterRowKey&) const = default;
};

// Why a row that an operation asked for holds no value afterwards.
struct ParameterRowUnread {
    enum class Cause {
        NoAnswer,     // the request went unanswered
        Unreliable,   // no clean answer could be had (anomaly says what spoiled it)
        WrongAnswer,  // only answers that do not fit the request came (misfit says how)
    };
    Cause cause = Cause::NoAnswer;
    LineAnomaly anomaly = LineAnomaly::None;
    AnswerMisfit misfit = AnswerMisfit::None;
};

// How a parameter operation ended: every row answered or skipped, or the watchdog gave up on the rest.
struct ParameterOperationEnd {
    uint64_t operation = 0;
    int rows = 0;        // rows of the operation, sent or not
    int requests = 0;    // requests sent for them
    int notWritten = 0;  // rows of a write that held no value or one that failed the check
    std::vector<ParameterRowKey> unanswered;  // requests without an answer when the watchdog ended it
    std::vector<ParameterRowKey> unreliable;  // rows no clean answer could be had for
    std::vector<ParameterRowKey> wrongAnswers;  // rows answered only by answers that do not fit
    std::vector<LineAnomaly> anomalies;         // what spoiled the unreliable rows, each once, as first seen
    std::vector<AnswerMisfit> misfits;          // how the wrong answers differed, each once, as first seen
    // Stations that answered their codes one by one where a read of several at once got no clean answer:
    // from now on, until the link closes, the layer reads their codes one by one.
    std::vector<uint32_t> singleReadStations;
};

// Where the parameter layer sends what the user should see. The layer calls it from its worker thread,
// or from OnMessage on the window thread; the window's implementation only posts each call to the window
// thread, where the row, the progress bar or the copy dialog is looked up again (it may be gone). A report
// that names an operation counts only while that operation is still the layer's current one.
class ParameterViewSink {
public:
    virtual ~ParameterViewSink() = default;

    // The drive's value of a function code arrived (a read answer or a write echo).
    virtual void ShowValue(const ParameterRowKey& row, int32_t value) = 0;
    // The drive refused to read or write the function code with the exception code.
    virtual void ShowRefusal(const ParameterRowKey& row, uint8_t exceptionCode) = 0;
    // The operation asked for the row and has no value for it: the row must not show an earlier value
    // as the drive's value now.
    virtual void ShowUnread(const ParameterRowKey& row, const ParameterRowUnread& why) {
        (void)row;
        (void)why;
    }
    // done of the operation's total rows are answered or skipped.
    virtual void ShowProgress(uint64_t operation, int done, int total) = 0;
    // The operation is over; the window gets its buttons back and says what went wrong, if anything.
    virtual void OperationEnded(const ParameterOperationEnd& end) = 0;

    // A copy to other stations: done of its total writes answered.
    virtual void ShowCopyProgress(uint64_t operation, int done, int total) = 0;
    // One line of the copy's report (a refused or unanswered write).
    virtual void AddCopyReportLine(uint64_t operation, const std::string& line) = 0;
    // The copy is over: every write answered, or the watchdog gave up on the rest.
    virtual void CopyEnded(uint64_t operation) = 0;
};
