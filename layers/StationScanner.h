#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "layers/RegisterClient.h"

// Looks for the drives on a bus: asks each address of a range in turn for one register and keeps those
// that answer. Any reply shows a drive is there, an exception or a refusal included. Used by the
// command-line scan and by the window's scan dialog (on a worker thread of its own).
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

    struct Outcome {
        std::vector<Found> found;
        int stoppedAt = 0;       // the station the link was lost at, 0 when it held
        bool cancelled = false;  // the scan was cancelled before the range ended
        int asked = 0;           // how many addresses were asked
    };

    // progress(station, done): the station just asked and how many of the range have been asked.
    using Progress = std::function<void(int station, int done)>;
    // found(station): told at once for each station that answered, before the scan goes on.
    using FoundTold = std::function<void(const Found&)>;

    explicit StationScanner(Ask ask) : ask(std::move(ask)) {}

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
    Ask ask;
};
