#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "sim/RegisterMap.h"

// Faults of one station, set apart from the rest of the bus; an unset one leaves the station to the
// bus-wide switch.
struct StationFaults {
    std::optional<int> badCrcEvery;  // every Nth answer of this station carries a wrong check word (0: never)
    std::optional<int> delayMs;      // added before each answer of this station
    std::optional<int> answerTwiceMs;  // each answer of this station comes again this long after it (0: never)
    std::map<int, int> answerTwiceAt;  // answer number of this station (from 1) -> ms to its repeat
    std::map<uint16_t, int> answerTwiceRegister;  // first read of this station at the register -> ms
    std::map<int, std::vector<std::pair<int, int>>> noiseAt;  // request number to it -> (ms, bytes)
};

// Switches that make the simulated drive misbehave on purpose.
struct SimFaults {
    bool silent = false;                // never answer
    std::set<int> silentStations;       // these stations never answer
    int badCrcEvery = 0;                // every Nth answer carries a wrong check word (0: never)
    int badCrcStation = 0;              // only this station's answers are counted for it (0: every station's)
    int extraDelayMs = 0;               // added before each answer
    int lateAnswerNumber = 0;           // this serial answer (counted from 1) comes late: 0 for none
    int lateAnswerDelayMs = 0;          // added before it instead of extraDelayMs
    bool answerFromStation248 = false;  // answers name station 248
    std::set<int> refusingStations;     // these stations answer every write with exception 3
    // These stations take and echo every write, but once written answer no read: a drive that falls
    // silent between a write and its read-back.
    std::set<int> unconfirmingStations;
    std::map<int, StationFaults> stationFaults;  // by station

    // Faults of the line itself, on the serial front end. The repeats and the noise are timed from the
    // end of the answer (or the arrival of the request) they follow, as a real line would carry them.
    int answerTwiceMs = 0;                        // every answer comes again this long after it (0: never)
    std::map<int, int> answerTwiceAt;             // answer number on the line (from 1) -> ms to its repeat
    std::map<uint16_t, int> answerTwiceRegister;  // first read on the line starting at the register -> ms
    std::map<int, std::vector<std::pair<int, int>>> noiseAt;  // request number (from 1) -> (ms, bytes)
    int noiseBurstMeanMs = 0;                     // random noise bursts this far apart on average (0: none)
    std::optional<uint32_t> noiseSeed;            // the bursts' random numbers; unset: a new seed each run
    int otherMasterMs = 0;           // another master reads a station this often while the line is quiet
    int otherMasterStation = 231;    // the station it reads; that station's answer follows
    std::map<int, int> twinStations;  // station -> ms: a second drive at that address answers this late
    std::set<int> noBlockReadStations;       // silent on a read of more than one register
    std::set<int> shortBlockAnswerStations;  // answer a read of several registers with the first one only
    std::map<int, int> answerAs;             // requests to the station are answered naming another one

    // The delay before an answer of the station: its own, else extraDelayMs.
    int DelayMsFor(int station) const;
    // How long after an answer of the station its repeat comes under --answer-twice: its own, else the
    // line's; 0 for none.
    int AnswerTwiceMsFor(int station) const;
};

// One or several drives on a bus: the part of the simulator that knows what a drive holds, independent
// of how the request arrived (Modbus RTU, CAN or USB frames). Thread-safe.
class SimulatedDrive {
public:
    enum class Result { Ok, NotForUs, UnknownRegister, OutOfLimits };
    using RegisterMapMaker = std::function<std::unique_ptr<RegisterMap>()>;

    // The stations share one register map.
    SimulatedDrive(std::set<int> stations, std::unique_ptr<RegisterMap> registers);
    // Each station has a register map of its own, as separate drives on one bus have.
    SimulatedDrive(const std::set<int>& stations, const RegisterMapMaker& makeRegisters);

    bool Serves(int station) const { return stations.count(station) != 0; }
    Result ReadRegisters(int station, uint16_t address, int count, uint16_t* values);
    Result WriteRegister(int station, uint16_t address, uint16_t value);

    // False for a station of SimFaults::unconfirmingStations that has taken a write.
    bool AnswersReads(int station) const;

    SimFaults Faults() const;
    void SetFaults(const SimFaults& faults);
    // Counts the answer of a station, so that a fault can hit every Nth one. True when this answer is to
    // be corrupted.
    bool NextAnswerCorrupted(int station);

    // Answers given since the start, and how many of them were corrupted on purpose.
    struct AnswerCounts {
        uint64_t answers = 0;
        uint64_t corrupted = 0;
    };
    AnswerCounts Counts() const;

private:
    mutable std::mutex lock;
    std::set<int> stations;
    std::vector<std::unique_ptr<RegisterMap>> ownedRegisters;
    std::map<int, RegisterMap*> registers;  // by station
    SimFaults faults;
    int answersToCorrupt = 0;           // the answers the bus-wide bad check word counts
    std::map<int, int> stationAnswers;  // the answers of stations with a bad check word of their own
    AnswerCounts counts;
    std::set<int> writtenStations;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};
