/*
 * Answers reads and writes for a set of stations from their register maps and keeps the switches
 * and counters that make answers go wrong. One mutex guards maps, faults and counters, so front
 * ends on several threads can share a drive. The faults are only partly applied here: callers ask
 * AnswersReads and NextAnswerCorrupted and act on the result themselves.
 */
#include "sim/SimulatedDrive.h"

namespace {
SimulatedDrive::Result FromAccess(RegisterMap::Access access) {
    switch (access) {
        case RegisterMap::Access::Ok:
            return SimulatedDrive::Result::Ok;
        case RegisterMap::Access::UnknownRegister:
            return SimulatedDrive::Result::UnknownRegister;
        case RegisterMap::Access::OutOfLimits:
            return SimulatedDrive::Result::OutOfLimits;
    }
    return SimulatedDrive::Result::UnknownRegister;
}
}  // namespace

SimulatedDrive::SimulatedDrive(std::set<int> stations, std::unique_ptr<RegisterMap> shared)
    : stations(std::move(stations)) {
    // The raw pointers must be taken before shared is moved from; this-> is needed because the
    // parameter of the same name has already been emptied.
    for (int station : this->stations) registers[station] = shared.get();
    ownedRegisters.push_back(std::move(shared));
}

SimulatedDrive::SimulatedDrive(const std::set<int>& stations, const RegisterMapMaker& makeRegisters)
    : stations(stations) {
    for (int station : stations) {
        ownedRegisters.push_back(makeRegisters());
        // Growing the vector moves the unique_ptrs, not the maps they own, so these pointers stay
        // valid.
        registers[station] = ownedRegisters.back().get();
    }
}

SimulatedDrive::Result SimulatedDrive::ReadRegisters(int station, uint16_t address, int count,
                                                     uint16_t* values) {
    // Needs no lock, as stations does not change after construction. It also ensures that
    // registers.at finds an entry.
    if (!Serves(station)) return Result::NotForUs;
    std::lock_guard guard(lock);
    RegisterMap& map = *registers.at(station);
    map.Advance(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    for (int i = 0; i < count; ++i) {
        // Stops at the first register that fails, with the earlier values already written. The
        // cast wraps the address, so 0xFFFF is followed by 0.
        const Result r = FromAccess(map.Read(static_cast<uint16_t>(address + i), values[i]));
        if (r != Result::Ok) return r;
    }
    return Result::Ok;
}

SimulatedDrive::Result SimulatedDrive::WriteRegister(int station, uint16_t address, uint16_t value) {
    if (!Serves(station)) return Result::NotForUs;
    std::lock_guard guard(lock);
    // Refused before the map is touched, so the register keeps its value and the station does not
    // count as written.
    if (faults.refusingStations.count(station) != 0) return Result::OutOfLimits;
    const Result result = FromAccess(registers.at(station)->Write(address, value));
    if (result == Result::Ok) writtenStations.insert(station);
    return result;
}

bool SimulatedDrive::AnswersReads(int station) const {
    std::lock_guard guard(lock);
    return faults.unconfirmingStations.count(station) == 0 || writtenStations.count(station) == 0;
}

SimFaults SimulatedDrive::Faults() const {
    std::lock_guard guard(lock);
    return faults;
}

void SimulatedDrive::SetFaults(const SimFaults& f) {
    std::lock_guard guard(lock);
    faults = f;
}

int SimFaults::DelayMsFor(int station) const {
    const auto own = stationFaults.find(station);
    // A station's own 0 wins over the bus-wide delay; only an unset one falls back.
    return own != stationFaults.end() && own->second.delayMs ? *own->second.delayMs : extraDelayMs;
}

int SimFaults::AnswerTwiceMsFor(int station) const {
    const auto own = stationFaults.find(station);
    return own != stationFaults.end() && own->second.answerTwiceMs ? *own->second.answerTwiceMs : answerTwiceMs;
}

// Each call counts an answer, so it must be called once per answer.
bool SimulatedDrive::NextAnswerCorrupted(int station) {
    std::lock_guard guard(lock);
    ++counts.answers;
    if (const auto own = faults.stationFaults.find(station);
        own != faults.stationFaults.end() && own->second.badCrcEvery) {
        const int every = *own->second.badCrcEvery;
        // With every at 3, the station's 3rd and 6th answers are hit. Its answers do not advance
        // the bus-wide count below.
        if (every <= 0 || ++stationAnswers[station] % every != 0) return false;
        ++counts.corrupted;
        return true;
    }
    if (faults.badCrcEvery <= 0 || (faults.badCrcStation != 0 && station != faults.badCrcStation))
        return false;
    if (++answersToCorrupt % faults.badCrcEvery != 0) return false;
    ++counts.corrupted;
    return true;
}

SimulatedDrive::AnswerCounts SimulatedDrive::Counts() const {
    std::lock_guard guard(lock);
    return counts;
}
