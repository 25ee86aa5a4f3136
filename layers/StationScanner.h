#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "comm/LineIntegrity.h"
#include "layers/RegisterClient.h"

// Looks for the drives on a bus: asks each address of a range in turn for one register and keeps those
// that answer. Any clean reply shows a drive is there, an exception or a refusal included. An address is
// listed only from a clean reply: one the link could not attribute with certainty is never listed. An
// address answered twice each time (two drives may share it) is told apart; one heard only through a
// spoiled line is asked once more and, still not clean, counted among the unsure ones, as is one that
// answered with a frame that does not fit the request. Used by the command-line scan and by the
// window's scan dialog (on a worker thread of its own).
class StationScanner {
public:
    // Asks one station for one register; the client's own link timeout bounds the wait.
    using Ask = std::function<RegisterClient::Result(uint32_t station, uint32_t address)>;

    struct Range {
        int from = 1;
        int to = 247;
        uint32_t address = 0;  // the register asked for
    };

    struct Found {
        int station = 0;
        double responseMs = 0;
        // The kind of reply: answered, an exception with its code, a refusal (never no answer or a
        // lost link).
        RegisterClient::Result reply;
    };

    // An address whose replies could not be taken as a drive's clean answer.
    struct Unsure {
        int station = 0;
        LineAnomaly anomaly = LineAnomaly::None;  // what spoiled the last try
        AnswerMisfit misfit = AnswerMisfit::None;  // or how the answer did not fit
    };

    struct Outcome {
        std::vector<Found> found;
        std::vector<int> doubled;    // answered twice: two drives may answer at these addresses
        std::vector<Unsure> unsure;  // noisy after a second try, or answered wrongly
        // Anomalies the link counted on the line while the scan ran (noise, stray and second answers).
        uint64_t spoiledFrames = 0;
        int stoppedAt = 0;       // the station the link was lost at, 0 when it held
        bool cancelled = false;  // the scan was cancelled before the range ended
        int asked = 0;           // how many addresses were asked

        // Something was heard that a clean scan does not hear: a drive may have been missed.
        bool MayBeIncomplete() const { return spoiledFrames > 0 || !unsure.empty() || !doubled.empty(); }
    };

    // progress(station, done): the station just asked and how many of the range have been asked.
    using Progress = std::function<void(int station, int done)>;
    // found(station): told at once for each station that answered, before the scan goes on.
    using FoundTold = std::function<void(const Found&)>;

    // integrity, when given, is the link's count of what spoiled its exchanges, read before and after.
    explicit StationScanner(Ask ask, std::shared_ptr<const LineIntegrity> integrity = nullptr)
        : ask(std::move(ask)), integrity(std::move(integrity)) {}

    // Asks every address of the range, lowest first. cancel is looked at before each address, so a
    // cancel ends the scan after the exchange under way. A lost link ends it at once.
    Outcome Scan(const Range& range, const std::atomic<bool>& cancel, const Progress& progress = {},
                 const FoundTold& found = {}) const;

    // Station addresses a scan may ask (the Modbus unicast addresses).
    static constexpr int kFirstAddress = 1;
    static constexpr int kLastAddress = 247;
    // The range in bounds and in order; false when nothing of it can be asked.
    static bool Valid(const Range& range);

private:
    enum class Verdict { Found, Doubled, Noisy, Unsure, Silent, LinkLost };
    static Verdict Judge(const RegisterClient::Result& result);

    Ask ask;
    std::shared_ptr<const LineIntegrity> integrity;
};
